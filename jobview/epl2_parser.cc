/*
 * Reads an EPL2 label job into a page of drawing operations, stopping at the first P, the first
 * error or the end of the job. Commands are taken line by line and dispatched by name, except GW,
 * whose raw bytes may contain line breaks and which therefore moves the read position itself.
 * Handlers add operations offset by the R reference point and record the lowest edge they reach,
 * which becomes the page height when no form length is set. A command that is understood but
 * malformed mostly fails the job, while one that cannot be drawn is listed as unknown and reading
 * goes on.
 */
#include "jobview/epl2_parser.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "jobview/code_page_decoder.h"
#include "jobview/parse_state.h"
#include "jobview/symbol_encoder.h"

namespace jobview {
namespace {

// Character cells (dots, with the gap) of the resident fonts 1 to 5.
struct FontCell {
  int width, height;
};
// Indexed by font number minus one: font 3 is 14 by 20 dots at 203 dpi and 22 by 32 at 300.
constexpr std::array<FontCell, 5> kFonts203{{{10, 12}, {12, 16}, {14, 20}, {16, 24}, {34, 48}}};
constexpr std::array<FontCell, 5> kFonts300{{{14, 22}, {18, 28}, {22, 32}, {26, 40}, {60, 80}}};
constexpr int kHumanReadableFont = 2;  // the line under a barcode
constexpr int kMaxMultiplier = 9;
constexpr int kMaxCopies = 65535;

// Maps a B command's selector to a zint symbology. option_2 goes to zint unchanged and its meaning
// depends on the symbology; for Code 39, 1 asks for a check digit.
struct LinearType {
  std::string_view selector;
  int symbology;
  int option_2;
  int add_on;  // digits of an add-on at the end of the data
};

// Selectors that differ only in their add-on share a symbology: E80, E82 and E85 are all EAN, with
// 0, 2 and 5 digits split off the end of the data.
constexpr LinearType kLinearTypes[] = {
    {"0", BARCODE_GS1_128, 0, 0},     {"1", BARCODE_CODE128, 0, 0},
    {"1A", BARCODE_CODE128, 0, 0},    {"1B", BARCODE_CODE128, 0, 0},
    {"1C", BARCODE_CODE128, 0, 0},    {"1E", BARCODE_GS1_128, 0, 0},
    {"3", BARCODE_CODE39, 0, 0},      {"3C", BARCODE_CODE39, 1, 0},
    {"9", BARCODE_CODE93, 0, 0},      {"K", BARCODE_CODABAR, 0, 0},
    {"E80", BARCODE_EANX, 0, 0},      {"E82", BARCODE_EANX, 0, 2},
    {"E85", BARCODE_EANX, 0, 5},      {"E30", BARCODE_EANX, 0, 0},
    {"E32", BARCODE_EANX, 0, 2},      {"E35", BARCODE_EANX, 0, 5},
    {"2", BARCODE_C25INTER, 0, 0},    {"2C", BARCODE_C25INTER, 1, 0},
    {"2D", BARCODE_C25INTER, 2, 0},   {"2G", BARCODE_DPLEIT, 0, 0},
    {"2U", BARCODE_C25INTER, 0, 0},   {"P", BARCODE_POSTNET, 0, 0},
    {"PL", BARCODE_PLANET, 0, 0},     {"J", BARCODE_JAPANPOST, 0, 0},
    {"UA0", BARCODE_UPCA, 0, 0},      {"UA2", BARCODE_UPCA, 0, 2},
    {"UA5", BARCODE_UPCA, 0, 5},      {"UE0", BARCODE_UPCE, 0, 0},
    {"UE2", BARCODE_UPCE, 0, 2},      {"UE5", BARCODE_UPCE, 0, 5},
    {"L", BARCODE_MSI_PLESSEY, 1, 0}, {"M", BARCODE_MSI_PLESSEY, 1, 0},
    {"R14", BARCODE_DBAR_OMN, 0, 0},  {"RL", BARCODE_DBAR_LTD, 0, 0},
    {"RS", BARCODE_DBAR_STK, 0, 0},   {"RT", BARCODE_DBAR_OMN, 0, 0},
};

// The selector must match in full and in case, so "1" does not also catch "1A". Null means the
// selector is not in the table, which the caller reports as unknown.
const LinearType* FindLinearType(std::string_view selector) {
  for (const LinearType& type : kLinearTypes) {
    if (type.selector == selector) return &type;
  }
  return nullptr;
}

// Splits at commas outside quotes; a quoted field keeps its quotes.
std::vector<std::string_view> SplitFields(std::string_view text) {
  // The views point into `text`. There is at least one field even for empty input, which is what
  // lets callers read fields[0] unchecked, and a trailing comma yields an empty last field.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Inside quotes a backslash takes the next character with it, so \" does not close the field
    // and a comma after it still belongs to the data.
    if (text[i] == '\\' && quoted) {
      ++i;
    } else if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(text.substr(start));
  return fields;
}

std::optional<int> Number(std::string_view field) {
  int value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be digits: an empty field, a space or a plus sign is refused. The upper
  // bound keeps sums of a few parameters, such as origin plus position plus size, well within an
  // int.
  if (ec != std::errc() || end != field.data() + field.size() || value < 0 || value > 999999) {
    return std::nullopt;
  }
  return value;
}

// A quoted field's bytes with \" and \\ read as the characters; nullopt when unquoted.
std::optional<std::string> Quoted(std::string_view field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::nullopt;
  std::string bytes;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    // The backslash is dropped and the next character kept, so "a\"b" reads as a"b. A backslash
    // right before the closing quote has nothing to escape and stays as data.
    if (field[i] == '\\' && i + 2 < field.size()) ++i;
    bytes += field[i];
  }
  return bytes;
}

// Each Latin-1 byte equals its code point, so widening it is the whole conversion. The cast to
// unsigned matters: a negative char would turn into a huge code point.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  for (char c : bytes) AppendUtf8(static_cast<unsigned char>(c), &text);
  return text;
}

// (lx, ly) relative to an anchor, turned clockwise by `rotation`.
void Turn(int lx, int ly, Rotation rotation, int* dx, int* dy) {
  // With y growing downwards, a clockwise quarter turn sends right to down: (10, 0) at k90 becomes
  // (0, 10).
  switch (rotation) {
    case Rotation::k0: *dx = lx, *dy = ly; break;
    case Rotation::k90: *dx = -ly, *dy = lx; break;
    case Rotation::k180: *dx = -lx, *dy = -ly; break;
    case Rotation::k270: *dx = ly, *dy = -lx; break;
  }
}

// A parser serves one job: Run moves the result out at its end, so it must be called once per
// object.
class Epl2Parser : private ParseState {
 public:
  Epl2Parser(std::string_view job, const LabelStock& stock) : ParseState(job) {
    dpi_ = std::clamp(stock.dpi, 100, 600);
    // Multiplying by 10 and dividing by 254 converts millimetres to dots in integers: 100 mm at
    // 203 dpi is 203000 / 254 = 799 dots. The clamp keeps odd stock sizes within the canvas, and a
    // q command later replaces this width.
    width_ = std::clamp(stock.width_mm * dpi_ * 10 / 254, 8, kMaxPageWidth);
    stock_length_ = std::clamp(stock.length_mm * dpi_ * 10 / 254, 8, kMaxPageHeight);
  }

  ParseResult Run() {
    while (pos_ < job_.size() && result_.ok && !printed_) Line();
    Page& page = result_.page;
    page.width = width_;
    // An explicit form length wins, then the lowest edge drawn, and the stock length serves only a
    // label on which nothing was drawn.
    page.height = length_ > 0 ? length_ : (extent_ > 0 ? extent_ : stock_length_);
    // The extent is tested as well as the height, because a set form length would otherwise hide
    // drawing that reaches beyond the limit.
    if (result_.ok && (page.height > kMaxPageHeight || extent_ > kMaxPageHeight)) {
      Fail(job_.size(), "label longer than the canvas limit");
    }
    // Applied to failed parses too, so the partial page they return still has a usable height of
    // at least one dot.
    page.height = std::clamp(page.height, 1, kMaxPageHeight);
    if (result_.ok && printed_ && pos_ < job_.size()) {
      Note(pos_, "bytes after the first P not drawn");
    }
    CheckDrawingWork();
    return std::move(result_);
  }

 private:
  void Line() {
    const std::size_t start = pos_;
    std::size_t end = job_.find('\n', pos_);
    if (end == std::string_view::npos) end = job_.size();
    std::string_view line = job_.substr(pos_, end - pos_);
    // Tested before the line is used, since the newline found above may be a byte of the graphic.
    // Graphic advances pos_ past the data.
    if (line.starts_with("GW")) {
      Graphic(start);
      return;
    }
    // The position moves on before the command runs, so each line is consumed whatever its handler
    // does. The last line may lack a newline, and then pos_ stops at the end of the job.
    pos_ = end + (end < job_.size() ? 1 : 0);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;
    Command(start, line);
  }

  void Command(std::size_t start, std::string_view line) {
    struct Named {
      std::string_view name;
      void (Epl2Parser::*handle)(std::size_t, std::string_view);
    };
    // Names match as case-sensitive prefixes and the first match wins, so a name that begins
    // another must stand after the longer one. Case separates q (width) from Q (form length) and B
    // (linear) from b (two-dimensional).
    static constexpr Named kCommands[] = {
        {"LO", &Epl2Parser::LineBlack}, {"LE", &Epl2Parser::LineInvert},
        {"LW", &Epl2Parser::LineWhite}, {"LS", &Epl2Parser::LineDiagonal},
        {"ZB", &Epl2Parser::Noted},     {"ZT", &Epl2Parser::Noted},
        {"JF", &Epl2Parser::Noted},     {"JB", &Epl2Parser::Noted},
        {"xa", &Epl2Parser::Noted},     {"N", &Epl2Parser::Clear},
        {"q", &Epl2Parser::Width},      {"Q", &Epl2Parser::FormLength},
        {"R", &Epl2Parser::Reference},  {"A", &Epl2Parser::Text},
        {"B", &Epl2Parser::Linear},     {"b", &Epl2Parser::TwoD},
        {"X", &Epl2Parser::Box},        {"P", &Epl2Parser::Print},
        {"I", &Epl2Parser::Noted},      {"S", &Epl2Parser::Noted},
        {"D", &Epl2Parser::Noted},      {"O", &Epl2Parser::Noted},
        {"f", &Epl2Parser::Noted},      {"r", &Epl2Parser::Noted},
        {"U", &Epl2Parser::Noted},
    };
    for (const Named& c : kCommands) {
      if (line.starts_with(c.name)) {
        (this->*c.handle)(start, line.substr(c.name.size()));
        // Commands that print nothing share one empty handler. Comparing against it here lets the
        // note hold the whole line, name included, which the handler is not given.
        if (c.handle == &Epl2Parser::Noted) Note(start, std::string(line));
        return;
      }
    }
    // Only the first 40 bytes are kept, so a long run of binary data does not end up in the
    // listing.
    Unknown(start, std::string(line.substr(0, 40)));
  }

  // Reads `count` numbers from the front of `fields`; fails naming the command otherwise.
  bool Numbers(std::size_t start, const std::vector<std::string_view>& fields, std::size_t count,
               const char* name, std::vector<int>* values) {
    values->clear();
    for (std::size_t i = 0; i < count; ++i) {
      // Missing fields fail just like malformed ones, while fields beyond `count` are left for the
      // caller to judge. On failure the error is already recorded, so callers simply return.
      std::optional<int> n = i < fields.size() ? Number(fields[i]) : std::nullopt;
      if (!n) {
        Fail(start,
             std::string(name) + ": parameter " + std::to_string(i + 1) + " is not a number");
        return false;
      }
      values->push_back(*n);
    }
    return true;
  }

  void Grow(int bottom) {
    if (bottom > extent_) extent_ = bottom;
  }

  // --- commands --------------------------------------------------------------------------
  void Noted(std::size_t, std::string_view) {}
  // Drops what was drawn and the height it had claimed. Width, form length and reference point
  // stay in force, as do the notes gathered so far.
  void Clear(std::size_t, std::string_view) {
    result_.page.ops.clear();
    extent_ = 0;
  }

  void Width(std::size_t start, std::string_view args) {
    std::optional<int> w = Number(args);
    if (!w || *w < 8 || *w > kMaxPageWidth) {
      Fail(start, "q: label width must be 8 to " + std::to_string(kMaxPageWidth) + " dots");
      return;
    }
    width_ = *w;
  }

  void FormLength(std::size_t start, std::string_view args) {
    const auto fields = SplitFields(args);
    std::optional<int> length = Number(fields[0]);
    if (!length) {
      Fail(start, "Q: form length is not a number");
      return;
    }
    if (*length > kMaxPageHeight) {
      Fail(start, "Q: form length beyond the canvas limit");
      return;
    }
    // Q0 leaves the length as it was; if none was set, the height still follows the drawing.
    if (*length > 0) length_ = *length;
    Note(start, "Q" + std::string(args));
  }

  void Reference(std::size_t start, std::string_view args) {
    std::vector<int> v;
    if (Numbers(start, SplitFields(args), 2, "R", &v)) ref_x_ = v[0], ref_y_ = v[1];
  }

  void Print(std::size_t start, std::string_view args) {
    const auto fields = SplitFields(args);
    // A bare P means one copy, and P0 is raised to one below. Setting printed_ then ends the loop
    // in Run.
    std::optional<int> copies = args.empty() ? 1 : Number(fields[0]);
    if (!copies) {
      Fail(start, "P: copies is not a number");
      return;
    }
    result_.page.copies = std::clamp(*copies, 1, kMaxCopies);
    printed_ = true;
  }

  void Rect(std::size_t start, std::string_view args, Fill fill, const char* name) {
    std::vector<int> v;
    if (!Numbers(start, SplitFields(args), 4, name, &v)) return;
    const RectOp rect{ref_x_ + v[0], ref_y_ + v[1], v[2], v[3], fill};
    // The extent grows before the repeat check, so it also covers a box that is not added.
    Grow(ref_y_ + v[1] + v[3]);
    // The same box again right after itself changes nothing, and a second inversion undoes
    // the first: neither is drawn, so repeats cost no drawing.
    std::vector<DrawOp>& ops = result_.page.ops;
    // Only the operation directly before is compared, because anything drawn in between could
    // change the outcome. Three equal LE commands in a row leave one inversion: added, removed,
    // added again.
    const RectOp* last = ops.empty() ? nullptr : std::get_if<RectOp>(&ops.back());
    if (last != nullptr && last->x == rect.x && last->y == rect.y && last->width == rect.width &&
        last->height == rect.height && last->fill == rect.fill) {
      if (fill == Fill::kInvert) ops.pop_back();
      return;
    }
    Add(rect);
  }
  void LineBlack(std::size_t s, std::string_view a) { Rect(s, a, Fill::kBlack, "LO"); }
  void LineInvert(std::size_t s, std::string_view a) { Rect(s, a, Fill::kInvert, "LE"); }
  void LineWhite(std::size_t s, std::string_view a) { Rect(s, a, Fill::kWhite, "LW"); }

  void LineDiagonal(std::size_t start, std::string_view args) {
    std::vector<int> v;
    if (!Numbers(start, SplitFields(args), 5, "LS", &v)) return;
    // The command gives the thickness third, between the two points, while LineOp takes it last. A
    // thickness of 0 is drawn as one dot.
    Add(LineOp{ref_x_ + v[0], ref_y_ + v[1], ref_x_ + v[3], ref_y_ + v[4], std::max(1, v[2])});
    Grow(ref_y_ + std::max(v[1], v[4]) + v[2]);
  }

  // X x1,y1,thickness,x2,y2: a box of four lines.
  void Box(std::size_t start, std::string_view args) {
    std::vector<int> v;
    if (!Numbers(start, SplitFields(args), 5, "X", &v)) return;
    const int x1 = ref_x_ + v[0], y1 = ref_y_ + v[1], t = v[2], x2 = ref_x_ + v[3],
              y2 = ref_y_ + v[4];
    // A second corner left of or above the first gives a zero size instead of a negative one.
    const int w = std::max(0, x2 - x1), h = std::max(0, y2 - y1);
    // The sides lie inside the corners given: for 0,0,4,100,50 the bottom bar covers y 46 to 50
    // and the right bar x 96 to 100. They overlap at the corners, which black on black does not
    // show.
    Add(RectOp{x1, y1, w, t, Fill::kBlack});
    Add(RectOp{x1, y2 - t, w, t, Fill::kBlack});
    Add(RectOp{x1, y1, t, h, Fill::kBlack});
    Add(RectOp{x2 - t, y1, t, h, Fill::kBlack});
    Grow(y2);
  }

  FontCell Font(int number) const {
    const auto& fonts = dpi_ >= 250 ? kFonts300 : kFonts203;
    return fonts[std::clamp(number, 1, 5) - 1];
  }

  // A x,y,rotation,font,h,v,N|R,"data"
  void Text(std::size_t start, std::string_view args) {
    const auto fields = SplitFields(args);
    std::vector<int> v;
    if (fields.size() != 8) {
      Fail(start, "A: needs 8 parameters");
      return;
    }
    if (!Numbers(start, fields, 3, "A", &v)) return;
    std::optional<int> font = Number(fields[3]);
    std::optional<int> h = Number(fields[4]), m = Number(fields[5]);
    std::optional<std::string> data = Quoted(fields[7]);
    // A font or data field that cannot be drawn is listed as unknown and the rest of the label is
    // still read. Out-of-range multipliers or rotations below fail the job instead.
    if (!font || *font < 1 || *font > 5) {
      Unknown(start, "A with font " + std::string(fields[3]) + " (not a resident font)");
      return;
    }
    if (!data) {
      Unknown(start, "A with variable data " + std::string(fields[7]));
      return;
    }
    if (!h || !m || *h < 1 || *h > kMaxMultiplier || *m < 1 || *m > kMaxMultiplier || v[2] > 3) {
      Fail(start, "A: rotation or multiplier out of range");
      return;
    }
    const FontCell cell = Font(*font);
    TextOp op;
    op.x = ref_x_ + v[0];
    op.y = ref_y_ + v[1];
    op.cell_width = cell.width * *h;
    op.cell_height = cell.height * *m;
    op.reverse = fields[6] == "R";
    // The cast relies on the check above that the rotation is at most 3.
    op.rotation = static_cast<Rotation>(v[2]);
    // Characters past the canvas edge cannot show: they are not laid out at all.
    const std::size_t fits = FittingCharacters(op.x, op.y, op.cell_width, op.rotation);
    // One byte is one character here, so sizes compare directly. The cut must come before the
    // UTF-8 conversion, or it could split a two-byte character. It also bounds the length computed
    // below.
    if (data->size() > fits) {
      Note(start, "A: text of " + std::to_string(data->size()) + " characters cut to the " +
                      std::to_string(fits) + " that fit on the label");
      data->resize(fits);
    }
    op.utf8 = Latin1ToUtf8(*data);
    const int length = static_cast<int>(data->size()) * op.cell_width;
    GrowTurned(op.x, op.y, length, op.cell_height, op.rotation);
    Add(std::move(op));
  }

  // Cells of `cell_width` that start inside the label from (x, y) in the text's direction;
  // a turned text runs down the label (90; to the canvas limit while no form length is set)
  // or up it (270).
  std::size_t FittingCharacters(int x, int y, int cell_width, Rotation rotation) const {
    // Distance from the anchor to the edge the text runs towards. At x 700 on a 799-dot label,
    // 14-dot cells have 99 dots of room: seven whole cells and part of an eighth, so eight
    // characters.
    int room = 0;
    switch (rotation) {
      case Rotation::k0: room = width_ - x; break;
      case Rotation::k90: room = (length_ > 0 ? length_ : kMaxPageHeight) - y; break;
      case Rotation::k180: room = x; break;
      case Rotation::k270: room = y; break;
    }
    cell_width = std::max(1, cell_width);
    // A cell cut by the edge still shows in part, except at the bottom, where the label
    // would otherwise grow past the canvas limit.
    const int cells =
        rotation == Rotation::k90 ? room / cell_width : (room + cell_width - 1) / cell_width;
    // An anchor already past the edge leaves negative room, which counts as no characters.
    return static_cast<std::size_t>(std::max(0, cells));
  }

  // The anchor is where the unrotated top left corner sits, so the turned box may lie left of or
  // above it. After a quarter turn the box's width is what extends down the page.
  void GrowTurned(int x, int y, int width, int height, Rotation rotation) {
    int left = 0, top = 0;
    RotatedTopLeft(x, y, width, height, rotation, &left, &top);
    const bool turned = rotation == Rotation::k90 || rotation == Rotation::k270;
    Grow(top + (turned ? width : height));
  }

  // B x,y,rotation,selector,narrow,wide,height,B|N,"data"
  void Linear(std::size_t start, std::string_view args) {
    const auto fields = SplitFields(args);
    if (fields.size() != 9) {
      Fail(start, "B: needs 9 parameters");
      return;
    }
    std::vector<int> v, bars;
    if (!Numbers(start, fields, 3, "B", &v)) return;
    // The selector sits between the rotation and the sizes and need not be a number, so the
    // numeric fields are read in two groups.
    const std::vector<std::string_view> size_fields(fields.begin() + 4, fields.begin() + 7);
    if (!Numbers(start, size_fields, 3, "B", &bars)) return;
    std::optional<std::string> data = Quoted(fields[8]);
    const LinearType* type = FindLinearType(fields[3]);
    if (type == nullptr || !data || v[2] > 3) {
      Unknown(start, "B with selector " + std::string(fields[3]));
      return;
    }
    SymbolRequest request;
    request.symbology = type->symbology;
    request.option_2 = type->option_2;
    request.data = *data;
    // zint expects a plus sign before an add-on: E82 with 12345678901234 becomes 123456789012+34.
    // Data no longer than the add-on itself is passed unchanged.
    if (type->add_on > 0 && data->size() > static_cast<std::size_t>(type->add_on)) {
      request.data.insert(data->size() - type->add_on, "+");
    }
    if (type->symbology == BARCODE_GS1_128) {
      request.input_mode = GS1_MODE | GS1PARENS_MODE;
      // GS1 input names each element by an identifier in parentheses. Selector 0 carries only the
      // number of a shipping container, so its identifier 00 is put in front; 1E data brings its
      // own.
      if (fields[3] == "0") request.data = "(00)" + *data;
    }
    request.module_width = std::max(1, bars[0]);
    request.bar_height = std::max(1, bars[2]);
    PlaceSymbol(start, request, ref_x_ + v[0], ref_y_ + v[1], static_cast<Rotation>(v[2]),
                fields[7] == "B");
  }

  void PlaceSymbol(std::size_t start, const SymbolRequest& request, int x, int y, Rotation rotation,
                   bool human_readable) {
    Symbol symbol;
    std::string error;
    // Data the symbology cannot hold, such as letters in an EAN code, costs only this symbol and
    // not the label.
    if (!EncodeSymbol(request, &symbol, &error)) {
      Unknown(start, "symbol not drawn: " + error);
      return;
    }
    const int width = symbol.bitmap.width, height = symbol.bitmap.height;
    int left = 0, top = 0;
    RotatedTopLeft(x, y, width, height, rotation, &left, &top);
    GrowTurned(x, y, width, height, rotation);
    // The bitmap is turned here and placed by its final top left corner, so the operation needs no
    // rotation of its own.
    Add(BitmapOp{left, top, 1, 1, RotateBitmap(symbol.bitmap, rotation)});
    if (!human_readable || symbol.text.empty()) return;
    const FontCell cell = Font(kHumanReadableFont);
    TextOp text;
    text.cell_width = cell.width;
    text.cell_height = cell.height;
    text.utf8 = symbol.text;
    const int text_width = static_cast<int>(symbol.text.size()) * cell.width;
    int dx = 0, dy = 0;
    // The text is centred two dots below the unrotated bars, then the offset turns with them. For
    // bars 200 by 100 and text 120 wide, (40, 102) becomes (-102, 40) at k90. Text wider than the
    // bars starts before them.
    Turn((width - text_width) / 2, height + 2, rotation, &dx, &dy);
    text.x = x + dx;
    text.y = y + dy;
    text.rotation = rotation;
    GrowTurned(text.x, text.y, text_width, cell.height, rotation);
    Add(std::move(text));
  }

  // b x,y,type,options...,"data"
  void TwoD(std::size_t start, std::string_view args) {
    const auto fields = SplitFields(args);
    std::vector<int> v;
    if (fields.size() < 4 || !Numbers(start, fields, 2, "b", &v)) {
      // Numbers has already recorded its own error when it was the one to fail; this message is
      // for a command with too few fields.
      if (result_.ok) Fail(start, "b: needs x, y, a type and data");
      return;
    }
    std::optional<std::string> data = Quoted(fields.back());
    if (!data) {
      Fail(start, "b: data is not quoted");
      return;
    }
    SymbolRequest request;
    request.data = *data;
    request.module_width = 3;
    Rotation rotation = Rotation::k0;
    const std::string_view type = fields[2];
    // Options are a letter followed by a value, in any order, between the type and the data. The
    // type decides what a letter means: s is the module width for Q but the error correction level
    // for P. Those not matched here are passed over.
    for (std::size_t i = 3; i + 1 < fields.size(); ++i) {
      const std::string_view option = fields[i];
      if (option.empty()) continue;
      const std::optional<int> value = Number(option.substr(1));
      const char letter = option[0];
      if (letter == 'o' && value && *value <= 3) rotation = static_cast<Rotation>(*value);
      if (type == "Q" && letter == 's' && value) request.module_width = *value;
      if (type == "Q" && letter == 'e' && option.size() == 2) {
        const std::string_view levels = "LMQH";
        const std::size_t level = levels.find(option[1]);
        // zint numbers the QR levels from 1 in the order L, M, Q, H, so eQ gives 3.
        if (level != std::string_view::npos) request.option_1 = static_cast<int>(level) + 1;
      }
      if (type == "P" && letter == 'x' && value) request.module_width = *value;
      if (type == "P" && letter == 'y' && value) request.row_height = *value;
      if (type == "P" && letter == 's' && value && *value <= 8) request.option_1 = *value;
      if (type == "P" && letter == 'l' && value && *value <= 30) request.option_2 = *value;
      if (type == "D" && letter == 'h' && value) request.module_width = *value;
      if ((type == "A" || type == "AZ") && letter == 'd' && value) request.module_width = *value;
    }
    if (type == "Q")
      request.symbology = BARCODE_QRCODE;
    else if (type == "P")
      request.symbology = BARCODE_PDF417;
    else if (type == "D")
      request.symbology = BARCODE_DATAMATRIX;
    else if (type == "A" || type == "AZ")
      request.symbology = BARCODE_AZTEC;
    else if (type == "M")
      request.symbology = BARCODE_MAXICODE;
    else {
      Unknown(start, "b with type " + std::string(type));
      return;
    }
    // This must come before the row height, which is derived from it: a PDF417 symbol with x2 and
    // no y gets rows 6 dots high, while other types get square modules.
    request.module_width = std::clamp(request.module_width, 1, 16);
    if (request.row_height <= 0) {
      request.row_height = request.module_width * (type == "P" ? 3 : 1);
    }
    PlaceSymbol(start, request, ref_x_ + v[0], ref_y_ + v[1], rotation, false);
  }

  // GW x,y,bytes per row,rows,<rows of raw bytes, 0 = black>
  void Graphic(std::size_t start) {
    // The header ends at the fourth comma after "GW".
    std::size_t at = pos_ + 2;
    std::size_t commas[4];
    for (std::size_t& comma : commas) {
      comma = job_.find(',', at);
      // A number has at most six digits, so a more distant comma belongs to something else and the
      // header is malformed.
      if (comma == std::string_view::npos || comma - at > 6) {
        Fail(start, "GW: header cut off or malformed");
        return;
      }
      at = comma + 1;
    }
    const std::optional<int> x = Number(job_.substr(pos_ + 2, commas[0] - pos_ - 2));
    const std::optional<int> y = Number(job_.substr(commas[0] + 1, commas[1] - commas[0] - 1));
    const std::optional<int> row_bytes =
        Number(job_.substr(commas[1] + 1, commas[2] - commas[1] - 1));
    const std::optional<int> rows = Number(job_.substr(commas[2] + 1, commas[3] - commas[2] - 1));
    if (!x || !y || !row_bytes || !rows) {
      Fail(start, "GW: parameters are not numbers");
      return;
    }
    // Rows are limited to 512 bytes, which is 4096 dots.
    if (*row_bytes * 8 > kMaxPageWidth || *rows > kMaxPageHeight) {
      Fail(start, "GW: graphic larger than the canvas limit");
      return;
    }
    const std::size_t size = static_cast<std::size_t>(*row_bytes) * *rows;
    const std::size_t data = commas[3] + 1;
    // Checked before the bitmap is allocated, so a short job cannot claim a large graphic. Since
    // the fourth comma was found, `data` is at most the job's size and the subtraction cannot
    // wrap.
    if (job_.size() - data < size) {
      Fail(start, "GW: graphic data runs past the end of the job");
      return;
    }
    Bitmap bitmap;
    bitmap.width = *row_bytes * 8;
    bitmap.height = *rows;
    bitmap.bits.resize(size);
    for (std::size_t i = 0; i < size; ++i)
      bitmap.bits[i] = ~static_cast<std::uint8_t>(job_[data + i]);
    // A line break after the data is optional and is skipped if present; otherwise the next
    // command starts at the very next byte.
    pos_ = data + size;
    if (job_.substr(pos_, 2) == "\r\n")
      pos_ += 2;
    else if (job_.substr(pos_, 1) == "\n")
      pos_ += 1;
    Grow(ref_y_ + *y + *rows);
    Add(BitmapOp{ref_x_ + *x, ref_y_ + *y, 1, 1, std::move(bitmap)});
  }

  int dpi_ = 203;
  int width_ = 0;
  // Set by Q; 0 means no form length, and the height then follows the drawing.
  int length_ = 0;
  int stock_length_ = 0;
  // Lowest edge reached by any operation since the last N, in dots from the top of the page.
  int extent_ = 0;
  // Origin set by R, added to the coordinates of commands that come after it; operations already
  // added do not move.
  int ref_x_ = 0;
  int ref_y_ = 0;
  bool printed_ = false;
};

}  // namespace

ParseResult ParseEpl2(std::string_view job, const LabelStock& stock) {
  return Epl2Parser(job, stock).Run();
}

}  // namespace jobview
