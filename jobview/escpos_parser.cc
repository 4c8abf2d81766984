/*
 * Turns the bytes of a receipt job into drawing operations in one pass, with a cursor that each
 * handler moves past its own parameters. Characters and bit images gather in a line buffer until a
 * feed, a cut or a block such as a raster image or barcode prints the line; blocks and cuts then
 * go at the current paper position, which only grows. Settings last until changed or until ESC @
 * resets them. A handler has to check that its bytes are there before reading them, and print the
 * waiting line before it uses the paper position. The first failure ends the pass.
 */
#include "jobview/escpos_parser.h"

#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "jobview/code128_symbol.h"
#include "jobview/code_page_decoder.h"
#include "jobview/escpos_command_table.h"
#include "jobview/escpos_commands.h"
#include "jobview/parse_state.h"
#include "jobview/symbol_encoder.h"

namespace jobview {
namespace {

// Many ESC/POS parameters take n and the ASCII digit '0' + n alike (ESC a 1 and ESC a '1').
std::uint8_t DigitOrNumber(std::uint8_t n) { return static_cast<std::uint8_t>(n % '0'); }

using namespace escpos_in;

// The style in force for the next character. Each text run takes a copy when it starts, so later
// commands do not restyle characters already set.
struct CharStyle {
  bool font_b = false;
  bool bold = false;
  // Holds 0 to 3, but drawing only asks whether it is zero.
  int underline = 0;
  bool reverse = false;
  int width_times = 1;
  int height_times = 1;

  // Both multipliers act on the font's own cell: font B at double width is 9 * 2 = 18 dots wide.
  int CellWidth() const { return (font_b ? kFontBWidth : kFontAWidth) * width_times; }
  int CellHeight() const { return (font_b ? kFontBHeight : kFontAHeight) * height_times; }
  // Underline is compared as on or off, because the drawn text carries only that flag; going from
  // thickness 1 to 2 does not split a run.
  bool SameRun(const CharStyle& o) const {
    return font_b == o.font_b && bold == o.bold && (underline != 0) == (o.underline != 0) &&
           reverse == o.reverse && width_times == o.width_times && height_times == o.height_times;
  }
};

// Consecutive characters of one style. x counts from the start of the line; margin and alignment
// are added when the line is drawn.
struct TextRun {
  CharStyle style;
  int x = 0;
  int characters = 0;
  std::string utf8;
};

// Shared by linear and 2D symbols. Printing copies the stored data and leaves it here, so a second
// print command draws the same symbol again; ESC @ clears it.
struct SymbolSettings {
  int bar_height = kDefaultBarHeight;
  int module_width = kDefaultModuleWidth;
  int hri_position = 0;  // bit 0 above, bit 1 below
  bool hri_font_b = false;
  int qr_size = 3;
  int qr_level = 2;  // zint option_1: 1 L .. 4 H; the printer starts at M
  int pdf_module = 3;
  // Counted in modules, not dots: with pdf_module at 3, a value of 3 makes rows 9 dots high.
  int pdf_row = 3;
  int pdf_columns = 0;
  // Contents kept by the store function until a print function draws them.
  std::string qr_data, pdf_data, maxi_data;
};

// Two upper-case digits with a leading zero: 10 gives "0A".
std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// Serves one job: Run moves the result out, so an object cannot be run twice. Positions come in
// two kinds, those within the line being set and y_, the absolute top of that line on the paper.
class EscPosParser : private ParseState {
 public:
  // The printable width is the paper width less 8 mm. Resolution and width are clamped, so odd
  // paper settings still give a usable page.
  EscPosParser(std::string_view job, const ReceiptPaper& paper) : ParseState(job) {
    const int dpi = std::clamp(paper.dpi, 100, 600);
    const int printable_mm = std::max(8, paper.width_mm - 8);
    // Adding 127 before dividing by 254 rounds dpi / 25.4 to the nearest whole dot: 300 dpi gives
    // 3127 / 254 = 12.
    const int dots_per_mm = (dpi * 10 + 127) / 254;  // 8 at 203 dpi: 576 dots on 80 mm
    page_width_ = std::clamp(printable_mm * dots_per_mm, 8, kMaxPageWidth);
    print_width_ = page_width_;
  }

  // Ends for any input, because Step consumes at least one byte each time.
  ParseResult Run() {
    while (pos_ < job_.size() && result_.ok) {
      const std::size_t start = pos_;
      Step();
      // One command moves the paper at most a few hundred thousand dots, so this keeps
      // every position far from overflowing.
      if (y_ > kMaxPageHeight) Fail(start, "receipt longer than the canvas limit");
    }
    // Prints text that no line feed followed. After a failure the waiting line is left undrawn.
    if (result_.ok) FlushLine();
    Page& page = result_.page;
    page.width = page_width_;
    // Leaves one line of font A below the last position, so an empty job is 24 dots high. The
    // upper bound matters because the final flush comes after the last check in the loop.
    page.height = std::clamp(y_ + kFontAHeight, 1, kMaxPageHeight);
    // Has to come before the return, which moves result_ away.
    CheckDrawingWork();
    return std::move(result_);
  }

 private:
  // start stays on the command's first byte, and every note or error about the command is reported
  // there, however far the cursor has moved.
  void Step() {
    const std::size_t start = pos_;
    const auto c = Byte(pos_++);
    switch (c) {
      case kLf: PrintAndFeed(line_spacing_); return;
      case kCr: return;  // the printers here ignore CR; LF prints
      case kHt: Tab(); return;
      // Page mode is only noted, never entered, so a form feed acts like a line feed.
      case kFf: PrintAndFeed(line_spacing_); return;
      case kEsc: Escape(start); return;
      case kGs: GroupSeparator(start); return;
      case kFs: FileSeparator(start); return;
      case kDle: DataLinkEscape(start); return;
      default: break;
    }
    // Once the note list is full, further zero bytes are only counted, so a long run of them
    // cannot make it grow.
    if (c == 0) {
      // What the encoder sends for a character it has no byte for.
      if (NoteListFull())
        ++result_.page.notes_not_listed;
      else
        Note(start, "NUL (prints nothing)");
      return;
    }
    if (c == kCan) {
      Note(start, "CAN (cancels page mode data)");
      return;
    }
    if (c < 0x20) {
      if (UnknownListFull())
        ++result_.page.unknown_not_listed;  // a flood of them must stay cheap
      else
        Unknown(start, "control byte 0x" + Hex(c));
      return;
    }
    // Bytes from 0x20 up are text and are decoded by the table in force now; a later ESC t does
    // not change them.
    AddCharacter(DecodeCodeTableByte(table_, c));
  }

  // --- bytes -----------------------------------------------------------------------------
  std::uint8_t Byte(std::size_t at) const { return static_cast<std::uint8_t>(job_[at]); }

  // True when `count` bytes follow; otherwise fails with the command's name.
  bool Need(std::size_t start, std::size_t count, const char* name) {
    // pos_ never passes the end of the job, so the subtraction cannot wrap, while pos_ + count
    // might for a huge count. The cursor is not moved here.
    if (job_.size() - pos_ >= count) return true;
    Fail(start, std::string("truncated ") + name);
    return false;
  }

  // --- text lines ------------------------------------------------------------------------
  void AddCharacter(char32_t c) {
    const int width = style_.CellWidth();
    // At 576 dots, 48 cells of 12 dots fit and the 49th wraps. The test for an empty line lets a
    // cell wider than the print area be set anyway, rather than feeding a blank line first.
    if (line_x_ + width > print_width_ && line_x_ > 0) PrintAndFeed(line_spacing_);
    // A run's x is fixed here, at the position of its first character.
    if (runs_.empty() || !runs_.back().style.SameRun(style_)) {
      runs_.push_back({style_, line_x_, 0, {}});
    }
    AppendUtf8(c, &runs_.back().utf8);
    ++runs_.back().characters;
    // The extra spacing grows with the width: spacing 2 at double width advances 24 + 4 = 28 dots
    // in font A.
    line_x_ += width + right_spacing_ * style_.width_times;
  }

  // Stops lie every 8 * 12 = 96 dots whatever the current font, since ESC D is only noted. From
  // 100 the next stop is 192, and from exactly 96 it is also 192. The print width caps the result.
  void Tab() {
    const int tab = kTabColumns * kFontAWidth;
    const int next = (line_x_ / tab + 1) * tab;
    line_x_ = std::min(next, print_width_);
  }

  int LineHeight() const {
    int height = 0;
    for (const auto& run : runs_) height = std::max(height, run.style.CellHeight());
    // Image height counts after scaling: an 8-dot band drawn at three times its height counts as
    // 24.
    for (const auto& image : line_images_)
      height = std::max(height, image.bitmap.height * image.scale_y);
    return height;
  }

  // Draws the line buffer, aligned, with its runs and bit images on a common bottom; returns
  // its height, which the paper moves at least when the line prints.
  int DrawLine() {
    // A tab or ESC $ can move the position without setting anything, so it is reset even when
    // there is nothing to draw.
    if (runs_.empty() && line_images_.empty()) {
      line_x_ = 0;
      return 0;
    }
    const int height = LineHeight();
    // Alignment is read when the line prints, so the last ESC a before the feed applies to the
    // whole line. This needs line_x_ as the line's width and must come before it is reset.
    const int shift = AlignShift(line_x_);
    for (BitmapOp& image : line_images_) {
      image.x += left_margin_ + shift;
      image.y = y_ + height - image.bitmap.height * image.scale_y;
      Add(std::move(image));
    }
    line_images_.clear();
    for (TextRun& run : runs_) {
      TextOp op;
      op.x = left_margin_ + shift + run.x;
      op.y = y_ + height - run.style.CellHeight();
      op.cell_width = run.style.CellWidth();
      op.cell_height = run.style.CellHeight();
      op.utf8 = std::move(run.utf8);
      op.bold = run.style.bold;
      op.underline = run.style.underline != 0;
      op.reverse = run.style.reverse;
      Add(op);
    }
    // The texts were moved out above, so the emptied runs must go before the next character looks
    // at the last one.
    runs_.clear();
    line_x_ = 0;
    return height;
  }

  // In a 576-dot area, a width of 200 leaves 376 dots: centred it shifts by 188, right-aligned by
  // 376. Anything wider than the area starts at its left edge.
  int AlignShift(int width) const {
    const int room = std::max(0, print_width_ - width);
    if (alignment_ == 1) return room / 2;
    if (alignment_ == 2) return room;
    return 0;
  }

  // The larger of the two wins: with a spacing of 30, a 24-dot line moves the paper 30 dots and a
  // 48-dot line moves it 48, so tall text is not overprinted. DrawLine still sees the old y_.
  void PrintAndFeed(int dots) { y_ += std::max(dots, DrawLine()); }
  // Ends the line being set, if any, without a feed of its own.
  void FlushLine() { PrintAndFeed(0); }

  // --- ESC -------------------------------------------------------------------------------
  void Escape(std::size_t start) {
    if (!Need(start, 1, "ESC command")) return;
    const std::uint8_t command = Byte(pos_++);
    switch (command) {
      case '@': Initialize(); return;
      // Sets font, bold, size and underline together, so a clear bit switches its feature off:
      // 0x38 means bold with double height and width, in font A without underline. Reverse is not
      // touched.
      case '!': {
        if (!Need(start, 1, "ESC !")) return;
        const std::uint8_t n = Byte(pos_++);
        style_.font_b = n & 0x01;
        style_.bold = n & 0x08;
        style_.height_times = n & 0x10 ? 2 : 1;
        style_.width_times = n & 0x20 ? 2 : 1;
        style_.underline = n & 0x80 ? 1 : 0;
        return;
      }
      case 'E':
      case 'G':
        if (Param(start, "ESC E")) style_.bold = last_ & 1;
        return;
      case '-':
        if (Param(start, "ESC -")) style_.underline = last_ & 3;
        return;
      case 'M':
        if (Param(start, "ESC M")) style_.font_b = (last_ & 1) == 1;
        return;
      case 'a':
        // '2' is 50, and 50 % 48 = 2, so it means right like the number 2. A remainder above 2
        // falls back to left.
        if (Param(start, "ESC a")) alignment_ = DigitOrNumber(last_) > 2 ? 0 : DigitOrNumber(last_);
        return;
      case 't':
        if (!Param(start, "ESC t")) return;
        table_ = last_;
        if (CodeTableName(table_).empty())
          Note(start, "ESC t " + std::to_string(table_) +
                          ": no code page known for this table; bytes from 0x80 drawn as U+FFFD");
        return;
      case '2': line_spacing_ = kDefaultLineSpacing; return;
      case '3':
        if (Param(start, "ESC 3")) line_spacing_ = last_;
        return;
      case ' ':
        if (Param(start, "ESC SP")) right_spacing_ = last_;
        return;
      case 'J':
        if (Param(start, "ESC J")) PrintAndFeed(last_);
        return;
      case 'd':
        // At most 255 * 255 = 65025 dots. With a count of 0 the line still prints and moves the
        // paper by its own height.
        if (Param(start, "ESC d")) PrintAndFeed(last_ * line_spacing_);
        return;
      case 'p': DrawerPulse(start); return;
      case 'i':
      case 'm': Cut(start, command == 'm'); return;
      case '$': {
        if (!Need(start, 2, "ESC $")) return;
        // Low byte first: 40 02 is 64 + 2 * 256 = 576. The position is measured within the line
        // and stops at the print width.
        line_x_ = std::min(print_width_, Byte(pos_) | Byte(pos_ + 1) << 8);
        pos_ += 2;
        return;
      }
      case 'R':
        if (Param(start, "ESC R"))
          Note(start, "international character set " + std::to_string(last_));
        return;
      case '{':
        if (Param(start, "ESC {"))
          Note(start, "upside-down printing " + std::string(last_ & 1 ? "on" : "off"));
        return;
      case 'V':
        if (Param(start, "ESC V")) Note(start, "90-degree rotation " + std::to_string(last_));
        return;
      case 'c': {
        if (!Need(start, 2, "ESC c")) return;
        Note(start, "panel or sensor setting ESC c " + std::to_string(Byte(pos_) - '0'));
        pos_ += 2;
        return;
      }
      case '=':
        if (Param(start, "ESC =")) Note(start, "peripheral device select");
        return;
      case '*': BitImage(start); return;
      case '\\': {
        // ESC \ nL nH: a signed move from the current position, in dots here.
        if (!Need(start, 2, "ESC \\")) return;
        // The cast makes the two bytes signed: F6 FF is -10. The clamp then keeps the position
        // from going left of the line start.
        const auto move = static_cast<std::int16_t>(Byte(pos_) | Byte(pos_ + 1) << 8);
        line_x_ = std::clamp(line_x_ + move, 0, print_width_);
        pos_ += 2;
        return;
      }
      default: Skip(start, kEsc, command); return;
    }
  }

  // The printer ignores a setting out of its range; so do we, and say so.
  void SetWithin(std::size_t start, const char* name, int low, int high, int* setting) {
    // Tests last_, so Param must have succeeded just before. GS w 9, for example, leaves the
    // module width as it was.
    if (last_ >= low && last_ <= high) {
      *setting = last_;
    } else {
      Note(start, std::string(name) + " " + std::to_string(last_) + " out of range, ignored");
    }
  }

  // The byte read goes into last_, which the next Param overwrites; a caller that reads two bytes
  // has to save the first.
  bool Param(std::size_t start, const char* name) {
    if (!Need(start, 1, name)) return false;
    last_ = Byte(pos_++);
    return true;
  }

  // The paper position is kept, so ESC @ in mid-job goes on below what is already printed.
  void Initialize() {
    style_ = {};
    alignment_ = 0;
    table_ = 0;
    line_spacing_ = kDefaultLineSpacing;
    right_spacing_ = 0;
    left_margin_ = 0;
    // Full width is valid only together with the zero margin set just above.
    print_width_ = page_width_;
    symbols_ = {};
    buffered_graphics_.reset();
  }

  void DrawerPulse(std::size_t start) {
    if (!Need(start, 3, "ESC p")) return;
    const std::uint8_t pin = Byte(pos_);
    // Times are sent in units of 2 ms, so a byte of 25 is noted as 50 ms. The low bit picks the
    // pin, which treats 0 and '0' alike.
    Note(start, std::string("drawer pulse on pin ") + (pin & 1 ? "5" : "2") + ", on " +
                    std::to_string(Byte(pos_ + 1) * 2) + " ms, off " +
                    std::to_string(Byte(pos_ + 2) * 2) + " ms");
    pos_ += 3;
  }

  void Cut(std::size_t start, bool partial) {
    // The waiting line prints first, so that y_ below is under it.
    FlushLine();
    Add(CutOp{y_, partial});
    Note(start, partial ? "partial cut" : "full cut");
  }

  // ESC * m nL nH: one band of 8 or 24 dots, column by column.
  void BitImage(std::size_t start) {
    if (!Need(start, 3, "ESC *")) return;
    const std::uint8_t mode = Byte(pos_);
    const int columns = Byte(pos_ + 1) | Byte(pos_ + 2) << 8;
    // Modes from 32 up use 24 dots per column. An 8-dot band is drawn three times as high, so both
    // kinds come out 24 dots tall. Even modes have half the horizontal density, hence the double
    // width.
    const int band = mode >= 32 ? 24 : 8;
    const int double_width = (mode & 1) ? 1 : 2;
    pos_ += 3;
    // 100 columns of a 24-dot band take 100 * 3 = 300 bytes.
    const std::size_t size = static_cast<std::size_t>(columns) * (band / 8);
    if (!Need(start, size, "ESC * image data")) return;
    Bitmap bitmap;
    bitmap.width = columns;
    bitmap.height = band;
    bitmap.bits.assign(bitmap.BytesPerRow() * band, 0);
    for (int x = 0; x < columns; ++x) {
      for (int y = 0; y < band; ++y) {
        // The top bit is the top dot: y = 10 is found in the column's second byte, under mask 0x80
        // >> 2 = 0x20.
        const std::uint8_t byte = Byte(pos_ + x * (band / 8) + y / 8);
        if (byte & (0x80 >> (y % 8))) bitmap.Set(x, y);
      }
    }
    pos_ += size;
    // Bit images join the line buffer like characters: aligned with it, printed with it.
    line_images_.push_back(
        BitmapOp{line_x_, 0, double_width, band == 8 ? 3 : 1, std::move(bitmap)});
    line_x_ += columns * double_width;
  }

  // --- GS --------------------------------------------------------------------------------
  void GroupSeparator(std::size_t start) {
    if (!Need(start, 1, "GS command")) return;
    const std::uint8_t command = Byte(pos_++);
    switch (command) {
      case '!': {
        if (!Param(start, "GS !")) return;
        // The high four bits give the width and the low four the height, each less one: 0x11
        // doubles both. The cap is needed because four bits could ask for 16.
        style_.width_times = std::min(8, (last_ >> 4) + 1);
        style_.height_times = std::min(8, (last_ & 0x0F) + 1);
        return;
      }
      case 'B':
        if (Param(start, "GS B")) style_.reverse = last_ & 1;
        return;
      case 'h':
        if (Param(start, "GS h")) SetWithin(start, "GS h", 1, 255, &symbols_.bar_height);
        return;
      case 'w':
        if (Param(start, "GS w")) SetWithin(start, "GS w", 1, 6, &symbols_.module_width);
        return;
      case 'H':
        // After masking, 1 prints the text above the bars, 2 below and 3 in both places.
        if (Param(start, "GS H")) symbols_.hri_position = DigitOrNumber(last_) & 3;
        return;
      case 'f':
        if (Param(start, "GS f")) symbols_.hri_font_b = DigitOrNumber(last_) == 1;
        return;
      case 'k': LinearBarcode(start); return;
      case '(': Extended(start); return;
      case '8': LongGraphics(start); return;
      case 'v': RasterImage(start); return;
      case 'V': PaperCut(start); return;
      case 'L': {
        if (!Need(start, 2, "GS L")) return;
        // The cap always leaves at least 8 dots to print on; GS W relies on that.
        left_margin_ = std::min(page_width_ - 8, Byte(pos_) | Byte(pos_ + 1) << 8);
        // Keeps margin plus print width within the page: a margin of 100 on 576 dots leaves at
        // most 476.
        print_width_ = std::min(print_width_, page_width_ - left_margin_);
        pos_ += 2;
        return;
      }
      case 'W': {
        if (!Need(start, 2, "GS W")) return;
        const int width = Byte(pos_) | Byte(pos_ + 1) << 8;
        // std::clamp needs its lower bound not to exceed the upper one, which holds because the
        // margin is at most page_width_ - 8.
        print_width_ = std::clamp(width, 8, page_width_ - left_margin_);
        pos_ += 2;
        return;
      }
      case 'a':
        if (Param(start, "GS a")) Note(start, "automatic status back " + std::to_string(last_));
        return;
      case 'r':
        if (Param(start, "GS r")) Note(start, "status request " + std::to_string(last_));
        return;
      case 'I':
        if (Param(start, "GS I")) Note(start, "printer ID request " + std::to_string(last_));
        return;
      default: Skip(start, kGs, command); return;
    }
  }

  void PaperCut(std::size_t start) {
    if (!Param(start, "GS V")) return;
    // Saved because the Param below overwrites last_.
    const std::uint8_t m = last_;
    int feed = 0;
    // These forms carry a further byte, a feed in dots before the cut. GS V 66 30 prints the line,
    // feeds 30 dots and makes a partial cut.
    if (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) {
      if (!Param(start, "GS V")) return;
      feed = last_;
    }
    FlushLine();
    y_ += feed;
    const bool partial = m == 1 || m == 49 || m == 66 || m == 98 || m == 104;
    Add(CutOp{y_, partial});
    Note(start, partial ? "partial cut" : "full cut");
  }

  // The byte naming a command's form: true when it is `form`; else the command is listed as
  // unknown and that byte skipped.
  bool FormByte(std::size_t start, char form, std::string_view command) {
    // Reads without a bounds check, so callers must call Need first. On a match the cursor stays
    // on the form byte, and callers count their offsets from it.
    if (Byte(pos_) == form) return true;
    Unknown(start, std::string(command) + " 0x" + Hex(Byte(pos_)));
    ++pos_;
    return false;
  }

  // GS v 0 m xL xH yL yH d1...dk
  void RasterImage(std::size_t start) {
    if (!Need(start, 6, "GS v 0") || !FormByte(start, '0', "GS v")) return;
    const std::uint8_t mode = DigitOrNumber(Byte(pos_ + 1));
    const int row_bytes = Byte(pos_ + 2) | Byte(pos_ + 3) << 8;
    const int rows = Byte(pos_ + 4) | Byte(pos_ + 5) << 8;
    pos_ += 6;
    const int scale_x = mode & 1 ? 2 : 1;
    const int scale_y = mode & 2 ? 2 : 1;
    // Checked before any image data is read or copied; the largest product, 65535 * 8 * 2, still
    // fits an int.
    if (row_bytes * 8 * scale_x > kMaxPageWidth) {
      Fail(start,
           "raster image " + std::to_string(row_bytes * 8) + " dots wide, wider than the canvas");
      return;
    }
    // Widened first, because 65535 * 65535 does not fit an int.
    const std::size_t size = static_cast<std::size_t>(row_bytes) * rows;
    if (!Need(start, size, "raster image data")) return;
    FlushLine();
    Bitmap bitmap;
    bitmap.width = row_bytes * 8;
    bitmap.height = rows;
    // The data already has the bitmap's layout of whole bytes, row by row, so it is copied
    // unchanged.
    bitmap.bits.assign(job_.begin() + pos_, job_.begin() + pos_ + size);
    pos_ += size;
    const int width = bitmap.width * scale_x;
    Add(BitmapOp{left_margin_ + AlignShift(width), y_, scale_x, scale_y, std::move(bitmap)});
    y_ += rows * scale_y;
  }

  // GS k m d1..dk NUL (m 0..6) or GS k m n d1..dn (m 65..73).
  void LinearBarcode(std::size_t start) {
    if (!Param(start, "GS k")) return;
    const std::uint8_t m = last_;
    std::string data;
    int kind = 0;
    if (m <= 6) {
      const std::size_t end = job_.find('\0', pos_);
      if (end == std::string_view::npos) {
        Fail(start, "truncated GS k: no NUL after the data");
        return;
      }
      data.assign(job_.substr(pos_, end - pos_));
      pos_ = end + 1;
      // Maps forms 0 to 6 onto 'A' to 'G', the values 65 to 71 of the other form, so one switch
      // serves both.
      kind = 'A' + m;
    } else if (m >= 65 && m <= 73) {
      if (!Param(start, "GS k")) return;
      if (!Need(start, last_, "GS k data")) return;
      data.assign(job_.substr(pos_, last_));
      pos_ += last_;
      kind = m;
    } else {
      Unknown(start, "GS k symbology " + std::to_string(m));
      return;
    }
    // 'I' is 73, which only the form with a length byte can reach. Code 128 has its own encoder,
    // and data it refuses is noted rather than failing the job.
    if (kind == 'I') {
      Symbol symbol;
      std::string error;
      if (!EncodePrinterCode128(data, symbols_.module_width, symbols_.bar_height, &symbol,
                                &error)) {
        Note(start, error + ": the printer prints nothing");
        return;
      }
      PlaceEncoded(start, std::move(symbol), true);
      return;
    }
    SymbolRequest request;
    request.module_width = symbols_.module_width;
    request.bar_height = symbols_.bar_height;
    request.data = data;
    switch (kind) {
      case 'A': request.symbology = BARCODE_UPCA; break;
      case 'B': request.symbology = BARCODE_UPCE; break;
      case 'C': request.symbology = BARCODE_EANX; break;
      // EAN-13 and EAN-8 share this constant; zint tells them apart by the number of digits.
      case 'D': request.symbology = BARCODE_EANX; break;
      case 'E': request.symbology = BARCODE_CODE39; break;
      case 'F': request.symbology = BARCODE_C25INTER; break;
      case 'G': request.symbology = BARCODE_CODABAR; break;
      case 'H': request.symbology = BARCODE_CODE93; break;
    }
    PlaceSymbol(start, request, true);
  }

  // Draws a symbol at the current line, aligned, with its human-readable text when asked.
  void PlaceSymbol(std::size_t start, const SymbolRequest& request, bool linear) {
    Symbol symbol;
    std::string error;
    // Data that cannot be encoded does not fail the receipt: the symbol is listed as unknown and
    // parsing goes on.
    if (!EncodeSymbol(request, &symbol, &error)) {
      FlushLine();
      Unknown(start, "symbol not drawn: " + error);
      return;
    }
    PlaceEncoded(start, std::move(symbol), linear);
  }

  void PlaceEncoded(std::size_t start, Symbol symbol, bool linear) {
    FlushLine();
    const int width = symbol.bitmap.width;
    // A printer prints nothing of a symbol that does not fit: a clipped one would read
    // as other data, or not at all.
    if (width > print_width_) {
      Note(start, "symbol " + std::to_string(width) + " dots wide, wider than the " +
                      std::to_string(print_width_) + "-dot print area: the printer prints nothing");
      return;
    }
    const int x = left_margin_ + AlignShift(width);
    const bool hri = linear && !symbol.text.empty();
    // Starts from a plain style, so bold, reverse or enlarged text around the symbol does not
    // affect its readable line.
    CharStyle hri_style;
    hri_style.font_b = symbols_.hri_font_b;
    // Draws at y_ and moves it down, so calling this before or after the bars is what puts the
    // text above or below them.
    auto add_hri = [&] {
      TextOp text;
      text.cell_width = hri_style.CellWidth();
      text.cell_height = hri_style.CellHeight();
      text.utf8 = symbol.text;
      text.x = left_margin_ + AlignShift(static_cast<int>(symbol.text.size()) * text.cell_width);
      text.y = y_;
      Add(text);
      y_ += text.cell_height;
    };
    if (hri && (symbols_.hri_position & 1)) add_hri();
    // Taken now because the next line moves the bitmap away.
    const int height = symbol.bitmap.height;
    Add(BitmapOp{x, y_, 1, 1, std::move(symbol.bitmap)});
    y_ += height;
    if (hri && (symbols_.hri_position & 2)) add_hri();
  }

  // GS ( k pL pH cn fn ...; other GS ( x commands share the length form and are skipped.
  void Extended(std::size_t start) {
    if (!Need(start, 3, "GS (")) return;
    const std::uint8_t function = Byte(pos_);
    const std::size_t length = Byte(pos_ + 1) | Byte(pos_ + 2) << 8;
    pos_ += 3;
    if (!Need(start, length, "GS ( parameters")) return;
    const std::string_view p = job_.substr(pos_, length);
    // The cursor passes the whole block before its contents are looked at, so nothing inside can
    // put the parser out of step.
    pos_ += length;
    if (function == 'L') {
      Graphics(start, p);
      return;
    }
    if (function != 'k') {
      // GS ( A test print, GS ( E user setup, GS ( H response, GS ( K print control ...
      Note(start, "GS ( " + Printable(function) + " (not drawn)");
      return;
    }
    if (p.size() < 2) {
      Unknown(start, "GS ( k without a function");
      return;
    }
    Symbol2D(start, static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]), p.substr(2));
  }

  static std::string Printable(std::uint8_t c) {
    // A space is shown in hex too, since it would be invisible in a note.
    return c > 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "0x" + Hex(c);
  }

  // GS 8 L p1 p2 p3 p4 m fn ...: the graphics command with a 32-bit length.
  void LongGraphics(std::size_t start) {
    if (!Need(start, 5, "GS 8 L") || !FormByte(start, 'L', "GS 8")) return;
    // Four bytes, lowest first: 2A 1C 00 00 is 7210. The last is widened before its shift, since
    // 128 or more shifted by 24 would overflow an int.
    const std::size_t length = static_cast<std::size_t>(Byte(pos_ + 1)) | Byte(pos_ + 2) << 8 |
                               Byte(pos_ + 3) << 16 |
                               static_cast<std::size_t>(Byte(pos_ + 4)) << 24;
    pos_ += 5;
    if (!Need(start, length, "GS 8 L parameters")) return;
    const std::string_view p = job_.substr(pos_, length);
    pos_ += length;
    Graphics(start, p);
  }

  // GS ( L and GS 8 L: m fn and the function's parameters. Graphics stored in the print
  // buffer (raster or column format) are drawn when function 50 prints them; the rest
  // (NV and download graphics, settings) are noted.
  void Graphics(std::size_t start, std::string_view p) {
    // Bytes past the end of the block read as 0, so a short header gives zero sizes instead of
    // reading out of bounds.
    const auto at = [&](std::size_t i) -> std::size_t {
      return i < p.size() ? static_cast<std::uint8_t>(p[i]) : 0;
    };
    const std::size_t fn = at(1);
    if (p.size() < 2 || (at(0) != 48 && at(0) != 0)) {
      Note(start, "graphics command without a function (not drawn)");
      return;
    }
    if (fn == 50 || fn == 2) {
      PrintBufferedGraphics();
      return;
    }
    if (fn != 112 && fn != 113) {
      Note(start, "graphics function " + std::to_string(fn) + " (not drawn)");
      return;
    }
    // a bx by c xL xH yL yH d1...dk
    const int scale_x = at(3) == 2 ? 2 : 1, scale_y = at(4) == 2 ? 2 : 1;
    const std::size_t colour = at(5);
    const int width = static_cast<int>(at(6) | at(7) << 8);
    const int height = static_cast<int>(at(8) | at(9) << 8);
    // Refuses oversized graphics before memory is allocated for them.
    if (width * scale_x > kMaxPageWidth || height * scale_y > kMaxPageHeight) {
      Fail(start, "graphics " + std::to_string(width) + " by " + std::to_string(height) +
                      " dots, larger than the canvas");
      return;
    }
    // The header takes ten bytes, from m to yH, so the dots start at index 10.
    const std::string_view data = p.size() > 10 ? p.substr(10) : std::string_view();
    const bool raster = fn == 112;
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
    const std::size_t column_bytes = (static_cast<std::size_t>(height) + 7) / 8;
    // Rows or columns are padded to whole bytes: 100 by 24 dots in column format is 3 * 100 = 300
    // bytes. Surplus data is ignored.
    const std::size_t size = raster ? row_bytes * height : column_bytes * width;
    if (data.size() < size) {
      Fail(start, "graphics data shorter than its " + std::to_string(width) + " by " +
                      std::to_string(height) + " dots");
      return;
    }
    // Comes after the length check, so short data fails in any colour. Graphics in another colour
    // leave what was stored before in place.
    if (colour != 49 && colour != 0 && colour != 1) {
      Note(start, "graphics in colour " + std::to_string(colour - 48) + " (not drawn)");
      return;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bits.assign(bitmap.BytesPerRow() * height, 0);
    if (raster) {
      std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size),
                bitmap.bits.begin());
    } else {
      for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
          if (static_cast<std::uint8_t>(data[x * column_bytes + y / 8]) & (0x80 >> (y % 8)))
            bitmap.Set(x, y);
    }
    // Replaces what was stored before. The position stays 0 until printing, when margin, alignment
    // and paper position are known.
    buffered_graphics_ = BitmapOp{0, 0, scale_x, scale_y, std::move(bitmap)};
  }

  void PrintBufferedGraphics() {
    // With nothing stored, the print function does nothing and does not even end the line.
    // Printing also empties the store, so a second print draws nothing.
    if (!buffered_graphics_) return;
    FlushLine();
    BitmapOp op = std::move(*buffered_graphics_);
    buffered_graphics_.reset();
    const int width = op.bitmap.width * op.scale_x;
    op.x = left_margin_ + AlignShift(width);
    op.y = y_;
    y_ += op.bitmap.height * op.scale_y;
    Add(std::move(op));
  }

  // Values outside a function's range fall through to the last branch of their chain, so the
  // earlier setting stays. The store functions drop the first argument byte and keep the rest as
  // data. Missing arguments read as 0.
  void Symbol2D(std::size_t start, std::uint8_t cn, std::uint8_t fn, std::string_view args) {
    const auto arg = [&](std::size_t i) {
      return i < args.size() ? static_cast<std::uint8_t>(args[i]) : 0;
    };
    SymbolSettings& s = symbols_;
    if (cn == kSymbolQr) {
      if (fn == kFnSize && arg(0) >= 1 && arg(0) <= 16)
        s.qr_size = arg(0);
      else if (fn == kFnErrorLevel && arg(0) >= 48 && arg(0) <= 51)
        s.qr_level = arg(0) - 47;
      else if (fn == kFnStore && !args.empty())
        s.qr_data.assign(args.substr(1));
      else if (fn == kFnPrint)
        PrintQr(start);
      else if (fn == kFnColumns && (arg(0) == 49 || arg(0) == 50))
        Note(start, "QR model " + std::to_string(arg(0) - 48));
      else
        Note(start, "QR function " + std::to_string(fn) + " with parameter " +
                        std::to_string(arg(0)) + " ignored");
      return;
    }
    if (cn == kSymbolPdf417) {
      if (fn == kFnSize && arg(0) >= 2 && arg(0) <= 8)
        s.pdf_module = arg(0);
      else if (fn == kFnRowHeight && arg(0) >= 2 && arg(0) <= 8)
        s.pdf_row = arg(0);
      else if (fn == kFnColumns && arg(0) <= 30)
        s.pdf_columns = arg(0);
      else if (fn == kFnStore && !args.empty())
        s.pdf_data.assign(args.substr(1));
      else if (fn == kFnPrint)
        PrintPdf417(start);
      else
        Note(start, "PDF417 function " + std::to_string(fn) + " kept at its default");
      return;
    }
    if (cn == kSymbolMaxiCode) {
      if (fn == kFnStore && !args.empty())
        s.maxi_data.assign(args.substr(1));
      else if (fn == kFnPrint) {
        // The values are matched to the request's fields by position, so reordering those fields
        // would silently change this symbol.
        SymbolRequest request{BARCODE_MAXICODE, s.maxi_data, DATA_MODE, -1, 0, 6, 0, 6};
        PlaceSymbol(start, request, false);
      }
      return;
    }
    Unknown(start, "GS ( k symbol kind " + std::to_string(cn) + " function " + std::to_string(fn));
  }

  void PrintQr(std::size_t start) {
    SymbolRequest request;
    request.symbology = BARCODE_QRCODE;
    request.data = symbols_.qr_data;
    request.option_1 = symbols_.qr_level;
    request.module_width = symbols_.qr_size;
    // Same as the module width, so that the modules are square.
    request.row_height = symbols_.qr_size;
    PlaceSymbol(start, request, false);
  }

  void PrintPdf417(std::size_t start) {
    SymbolRequest request;
    request.symbology = BARCODE_PDF417;
    request.data = symbols_.pdf_data;
    request.option_2 = symbols_.pdf_columns;
    request.module_width = symbols_.pdf_module;
    // The row height is stored in modules: the defaults give 3 * 3 = 9 dots.
    request.row_height = symbols_.pdf_module * symbols_.pdf_row;
    PlaceSymbol(start, request, false);
  }

  // --- FS and DLE ------------------------------------------------------------------------
  void FileSeparator(std::size_t start) {
    if (!Need(start, 1, "FS command")) return;
    // The command byte is consumed before Skip runs, so measuring starts at the first parameter.
    // No FS command is drawn.
    Skip(start, kFs, Byte(pos_++));
  }

  void DataLinkEscape(std::size_t start) {
    if (!Need(start, 1, "DLE command")) return;
    Skip(start, kDle, Byte(pos_++));
  }

  // A command drawn as nothing: its parameters are consumed whole and it is noted.
  void Skip(std::size_t start, char prefix, std::uint8_t command) {
    const CommandSpan span = MeasureCommand(prefix, command, job_.substr(pos_));
    // With no known length, only the prefix and command byte are consumed; the bytes after them
    // are read as ordinary input.
    if (span.kind == CommandSpan::Kind::kUnknown) {
      Unknown(start, std::string(PrefixName(prefix)) + " 0x" + Hex(command));
      return;
    }
    if (span.kind == CommandSpan::Kind::kTruncated) {
      Fail(start, "truncated " + span.name);
      return;
    }
    // Cannot pass the end of the job, because a span that would was reported as truncated above.
    pos_ += span.parameters;
    Note(start, span.name);
  }

  int page_width_ = 0;
  // left_margin_ + print_width_ never exceeds page_width_; GS L, GS W and ESC @ each keep it so.
  int print_width_ = 0;
  int left_margin_ = 0;
  // Top of the line being set. Run compares it with the canvas limit after each command.
  int y_ = 0;
  int line_x_ = 0;
  int line_spacing_ = kDefaultLineSpacing;
  int right_spacing_ = 0;
  int alignment_ = 0;
  std::uint8_t table_ = 0;
  // The byte read by the latest successful Param; the next one replaces it.
  std::uint8_t last_ = 0;
  CharStyle style_;
  SymbolSettings symbols_;
  std::vector<TextRun> runs_;
  std::vector<BitmapOp> line_images_;          // x within the line
  std::optional<BitmapOp> buffered_graphics_;  // GS ( L graphics awaiting their print
};

}  // namespace

// Each call builds a new parser, so no setting passes from one job to the next.
ParseResult ParseEscPos(std::string_view job, const ReceiptPaper& paper) {
  return EscPosParser(job, paper).Run();
}

}  // namespace jobview
