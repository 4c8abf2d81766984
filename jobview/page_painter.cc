/*
 * Paints a page's draw operations with Cairo and Pango and delivers the result as a grey image or
 * a one-bit PNG. PaintStrips is the core of both: it cuts the page into strips, draws on each the
 * operations whose rows reach it, and passes the finished rows to a callback. PaintPage collects
 * those rows, while WritePagePng packs them into bits and gives them to libpng, so it holds the
 * pixels of one strip at a time. Operations keep page coordinates and run in page order, because
 * inverts and white fills act on what is already there.
 */
#include "jobview/page_painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace jobview {
namespace {

// Bounds the surface memory: at 4 bytes a pixel, a page 812 dots wide needs 812 * 4 * 1024 bytes,
// about 3.2 MiB, whatever its length.
constexpr int kStripHeight = 1024;
constexpr double kFontEm = 20.0;           // layout size; cells scale it
constexpr double kMonoAdvance = 0.6021;    // DejaVu Sans Mono advance per em
constexpr double kMonoLineHeight = 1.164;  // its ascent plus descent per em
constexpr char kFontFamily[] = "DejaVu Sans Mono";

struct Box {
  int top, bottom;  // rows [top, bottom)
};

// The rows covered by text turned clockwise about its anchor at row y. For y = 500, width 100 and
// height 24 that is 500 to 524 unturned, 500 to 600 at 90 degrees, 476 to 500 at 180 and 400 to
// 500 at 270.
Box TurnedBox(int y, int width, int height, Rotation rotation) {
  switch (rotation) {
    case Rotation::k0: return {y, y + height};
    case Rotation::k90: return {y, y + width};
    case Rotation::k180: return {y - height, y};
    case Rotation::k270: return {y - width, y};
  }
  return {y, y};
}

// PaintStrips uses these rows to skip operations, so a box may be too large, which only costs
// time, but not too small: the part outside it would be missing from the neighbouring strip.
Box Bounds(const DrawOp& op) {
  return std::visit(
      [](const auto& o) -> Box {
        using T = std::decay_t<decltype(o)>;
        // Bytes stand in for characters, which can only overestimate, since a UTF-8 character
        // takes at least one byte.
        if constexpr (std::is_same_v<T, TextOp>) {
          // At most this wide; capped so the sum stays in range (the canvas clips the rest).
          const int length =
              static_cast<int>(std::min<std::size_t>(o.utf8.size(), kMaxPageHeight)) * o.cell_width;
          return TurnedBox(o.y, length, o.cell_height, o.rotation);
        } else if constexpr (std::is_same_v<T, RectOp>) {
          return {o.y, o.y + o.height};
        } else if constexpr (std::is_same_v<T, LineOp>) {
          // The stroke reaches half the thickness to either side of the line; the full thickness
          // leaves room for rounding.
          return {std::min(o.y1, o.y2) - o.thickness, std::max(o.y1, o.y2) + o.thickness};
        } else if constexpr (std::is_same_v<T, BitmapOp>) {
          return {o.y, o.y + o.bitmap.height * o.scale_y};
        } else {
          // Cuts land here, and so would any operation type added without a branch of its own. The
          // cut itself is one row, y; the rest is margin.
          return {o.y - 2, o.y + 3};
        }
      },
      op);
}

struct GObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

// One strip: rows [top, top + height) of the page on an RGB surface.
class Strip {
 public:
  Strip(int width, int height, int top)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                 cairo_surface_destroy),
        cr_(cairo_create(surface_.get()), cairo_destroy),
        width_(width),
        height_(height),
        top_(top) {
    cairo_set_source_rgb(cr_.get(), 1, 1, 1);
    cairo_paint(cr_.get());
    // Lets Cairo drawing use page coordinates: with top = 1024, page row 1024 lands on strip row
    // 0. EachPixel bypasses this transform and subtracts top_ itself.
    cairo_translate(cr_.get(), 0, -top);
    cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_NONE);
    layout_.reset(pango_cairo_create_layout(cr_.get()));
    PangoContext* context = pango_layout_get_context(layout_.get());
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Text does not follow the antialias mode set on the Cairo context, so it is switched off here
    // as well. Pixels then stay pure black or white, which inverting and the one-bit PNG rely on.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    // Hinted metrics would round the advance to whole pixels, 12.042 to 12, and kMonoAdvance would
    // no longer match the layout.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    for (int bold = 0; bold < 2; ++bold) {
      fonts_[bold].reset(pango_font_description_from_string(kFontFamily));
      // Pango sizes count in units of 1/PANGO_SCALE, and an absolute size is in device units, so
      // it does not depend on the resolution.
      pango_font_description_set_absolute_size(fonts_[bold].get(), kFontEm * PANGO_SCALE);
      pango_font_description_set_weight(fonts_[bold].get(),
                                        bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    }
  }

  void Draw(const DrawOp& op) {
    std::visit([this](const auto& o) { DrawOne(o); }, op);
  }

  // Row `y` of the strip as grey bytes.
  void GreyRow(int y, std::uint8_t* out) {
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        data + y * cairo_image_surface_get_stride(surface_.get()));
    // One colour byte is enough, because the drawing code writes equal red, green and blue.
    for (int x = 0; x < width_; ++x) out[x] = static_cast<std::uint8_t>(row[x] & 0xFF);
  }

 private:
  // Direct pixel access for axis-aligned fills, so bars and dots land exactly.
  template <typename Paint>
  void EachPixel(int left, int top, int right, int bottom, Paint paint) {
    // Clips to the strip and turns page rows into strip rows. In the strip starting at 1024, page
    // rows 1000 to 1100 become -24 to 76 and are cut to 0 to 76.
    left = std::max(left, 0), right = std::min(right, width_);
    top = std::max(top - top_, 0), bottom = std::min(bottom - top_, height_);
    if (left >= right || top >= bottom) return;
    // Cairo must finish pending drawing before its pixels are touched directly, and must be told
    // afterwards with mark_dirty, or later drawing could work from stale data.
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    for (int y = top; y < bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      for (int x = left; x < right; ++x) paint(row[x]);
    }
    cairo_surface_mark_dirty(surface_.get());
  }

  void DrawOne(const RectOp& o) {
    // Added as long so that, where long is 64 bits, an edge beyond the int range is clamped to the
    // strip instead of overflowing.
    const long right = static_cast<long>(o.x) + o.width, bottom = static_cast<long>(o.y) + o.height;
    const int r = static_cast<int>(std::min<long>(right, width_));
    const int b = static_cast<int>(std::min<long>(bottom, top_ + height_));
    switch (o.fill) {
      case Fill::kBlack: EachPixel(o.x, o.y, r, b, [](std::uint32_t& p) { p = 0; }); break;
      case Fill::kWhite: EachPixel(o.x, o.y, r, b, [](std::uint32_t& p) { p = 0xFFFFFF; }); break;
      // Flipping the colour bits swaps black and white, and a second invert of the same area
      // restores it. Each strip must therefore run the operation exactly once.
      case Fill::kInvert: EachPixel(o.x, o.y, r, b, [](std::uint32_t& p) { p ^= 0xFFFFFF; }); break;
    }
  }

  void DrawOne(const BitmapOp& o) {
    const Bitmap& bitmap = o.bitmap;
    // Skips bitmap rows that end above the strip; scale_y must not be zero. With top_ = 1024, o.y
    // = 1000 and scale_y = 3, first is 24 / 3 = 8, whose dots start at row 1024. In a full strip
    // last is 1048 / 3 + 1 = 350, so row 349, which starts on the strip's final row, is still
    // drawn.
    const int first = std::max(0, (top_ - o.y) / o.scale_y);
    const int last = std::min(bitmap.height, (top_ + height_ - o.y) / o.scale_y + 1);
    for (int row = first; row < last; ++row) {
      for (int column = 0; column < bitmap.width;) {
        if (!bitmap.At(column, row)) {
          ++column;
          continue;
        }
        // Adjacent set dots are filled as one rectangle, which saves a flush and mark_dirty per
        // dot. Columns 4 to 6 at o.x = 10 and scale_x = 2 fill pixels 18 up to 24. Clear dots are
        // not painted, so whatever lies beneath them stays visible.
        int end = column;
        while (end < bitmap.width && bitmap.At(end, row)) ++end;
        const int x = o.x + column * o.scale_x, y = o.y + row * o.scale_y;
        EachPixel(x, y, o.x + end * o.scale_x, y + o.scale_y, [](std::uint32_t& p) { p = 0; });
        column = end;
      }
    }
  }

  void DrawOne(const LineOp& o) {
    cairo_t* cr = cr_.get();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, o.thickness);
    cairo_move_to(cr, o.x1, o.y1);
    cairo_line_to(cr, o.x2, o.y2);
    cairo_stroke(cr);
  }

  // A dashed line on row y: long dashes for a full cut, short ones for a partial cut.
  void DrawOne(const CutOp& o) {
    // The gap is 6 dots in both cases: a partial cut marks columns 0 to 3, 10 to 13 and so on, a
    // full cut 0 to 11, 18 to 29.
    const int dash = o.partial ? 4 : 12;
    for (int x = 0; x < width_; x += dash + 6) {
      EachPixel(x, o.y, x + dash, o.y + 1, [](std::uint32_t& p) { p = 0; });
    }
  }

  void DrawOne(const TextOp& o) {
    if (o.utf8.empty()) return;
    cairo_t* cr = cr_.get();
    PangoLayout* layout = layout_.get();
    // The matching restore drops the translation, rotation and scale, which would otherwise carry
    // over to the next operation.
    cairo_save(cr);
    cairo_translate(cr, o.x, o.y);
    // The enumerator's value is used as a number of quarter turns, clockwise because y grows
    // downwards; it has to agree with the rows TurnedBox gives.
    cairo_rotate(cr, static_cast<int>(o.rotation) * M_PI / 2);
    pango_layout_set_font_description(layout, fonts_[o.bold ? 1 : 0].get());
    pango_layout_set_text(layout, o.utf8.c_str(), static_cast<int>(o.utf8.size()));
    // Cells are counted in characters, not bytes: an accented letter of two bytes still fills one
    // cell of the bar or underline.
    const int characters =
        static_cast<int>(g_utf8_strlen(o.utf8.c_str(), static_cast<gssize>(o.utf8.size())));
    const double width = static_cast<double>(characters) * o.cell_width;
    // The bar and the underline are measured in dots, so they have to be drawn before the cell
    // scale is applied, and the bar has to lie under the white glyphs.
    if (o.reverse) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, 0, 0, width, o.cell_height);
      cairo_fill(cr);
    }
    if (o.underline) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, 0, o.cell_height - 2, width, 2);
      cairo_fill(cr);
    }
    // Stretches one font cell, 12.042 by 23.28 units, to the printer's cell. A 24 by 24 cell gives
    // factors of about 1.993 and 1.031.
    cairo_scale(cr, o.cell_width / (kMonoAdvance * kFontEm),
                o.cell_height / (kMonoLineHeight * kFontEm));
    const double shade = o.reverse ? 1 : 0;
    cairo_set_source_rgb(cr, shade, shade, shade);
    // The layout keeps the context it was made with: text is laid out unscaled and the
    // cell scale (often unequal, as for double width) applies to glyphs and positions alike.
    if (HasRightToLeft(o.utf8)) {
      ShowCellByCell(o.utf8);
    } else {
      cairo_move_to(cr, 0, 0);
      pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
  }

  // A printer puts each byte's glyph in the next cell, left to right, whatever the script:
  // right-to-left text is not reordered, nor Arabic letters joined.
  static bool HasRightToLeft(const std::string& utf8) {
    for (const char* p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      // Covers the Hebrew and Arabic blocks and their presentation forms. One such character sends
      // the whole text through ShowCellByCell.
      if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC)) return true;
    }
    return false;
  }

  // In layout units, after the cell scale.
  void ShowCellByCell(const std::string& utf8) {
    cairo_t* cr = cr_.get();
    PangoLayout* layout = layout_.get();
    double x = 0;
    for (const char* p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
      const char* next = g_utf8_next_char(p);
      pango_layout_set_text(layout, p, static_cast<int>(next - p));
      cairo_move_to(cr, x, 0);
      pango_cairo_show_layout(cr, layout);
      x += kMonoAdvance * kFontEm;
    }
  }

  // Members are initialised in this order, and cr_ is created from surface_, so surface_ must stay
  // first.
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr_;
  std::unique_ptr<PangoLayout, GObjectDeleter> layout_;
  std::unique_ptr<PangoFontDescription, FontDeleter> fonts_[2];
  int width_, height_, top_;
};

// Paints the page strip by strip, handing each finished strip's grey rows to `rows`, which
// returns false to stop.
bool PaintStrips(const Page& page, const std::function<bool(const std::uint8_t*, int)>& rows) {
  // The lower bound of 1 gives even an empty page a picture, and the upper bounds cap the work.
  const int width = std::clamp(page.width, 1, kMaxPageWidth);
  const int height = std::clamp(page.height, 1, kMaxPageHeight);
  std::vector<Box> bounds;
  bounds.reserve(page.ops.size());
  for (const DrawOp& op : page.ops) bounds.push_back(Bounds(op));
  std::vector<std::uint8_t> grey;
  for (int top = 0; top < height; top += kStripHeight) {
    const int count = std::min(kStripHeight, height - top);
    Strip strip(width, count, top);
    for (std::size_t i = 0; i < page.ops.size(); ++i) {
      // A box that ends exactly at top passes this test although its bottom is exclusive; the
      // drawing is then clipped away.
      if (bounds[i].bottom < top || bounds[i].top >= top + count) continue;
      strip.Draw(page.ops[i]);
    }
    // The last strip can be shorter: a page of 1500 rows gives 1024 and then 476.
    grey.resize(static_cast<std::size_t>(width) * count);
    for (int y = 0; y < count; ++y)
      strip.GreyRow(y, grey.data() + static_cast<std::size_t>(y) * width);
    if (!rows(grey.data(), count)) return false;
  }
  return true;
}

// libpng reports failures by longjmp: each call sits in a function of its own whose locals
// have no destructors, so the jump lands right there.
bool PngHeader(png_structp png, png_infop info, FILE* file, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // One bit per dot, as the printer prints; mostly white rows compress well unfiltered.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  return true;
}

// `packed` holds `count` rows of (width + 7) / 8 bytes, 1 = white.
bool PngRows(png_structp png, std::uint8_t* packed, int count, std::size_t row_bytes) {
  // A jump target is valid only until the function that set it returns, so the one from PngHeader
  // cannot serve here.
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < count; ++y) png_write_row(png, packed + y * row_bytes);
  return true;
}

// Packs the leftmost pixel into the highest bit, with 1 for white. At width 10 a row takes 2
// bytes, and pixel 9 is bit 0x40 of the second. The buffer is reused between strips, so assign
// must clear it before bits are set.
void PackRows(const std::uint8_t* grey, int count, int width, std::vector<std::uint8_t>* packed) {
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  packed->assign(row_bytes * count, 0);
  for (int y = 0; y < count; ++y) {
    const std::uint8_t* row = grey + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = packed->data() + y * row_bytes;
    for (int x = 0; x < width; ++x) {
      if (row[x] >= 128) out[x / 8] |= 0x80 >> (x % 8);
    }
  }
}

bool PngEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, nullptr);
  return true;
}

// Releases everything on each return path of WritePagePng. The libpng call accepts pointers that
// are still null, as after a failed fopen.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~PngWriter() {
    png_destroy_write_struct(&png, &info);
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

GreyImage PaintPage(const Page& page) {
  GreyImage image;
  // These limits must match those in PaintStrips, because the callback copies count * image.width
  // bytes from rows laid out with that function's width.
  image.width = std::clamp(page.width, 1, kMaxPageWidth);
  image.height = std::clamp(page.height, 1, kMaxPageHeight);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  (void)PaintStrips(page, [&](const std::uint8_t* rows, int count) {
    image.pixels.insert(image.pixels.end(), rows,
                        rows + static_cast<std::size_t>(count) * image.width);
    return true;
  });
  return image;
}

// The message is set up front and cleared only on success, so the early returns need not set it.
bool WritePagePng(const Page& page, const std::string& path, std::string* error) {
  *error = "cannot write " + path;
  PngWriter w;
  w.file = std::fopen(path.c_str(), "wb");
  if (w.file == nullptr) return false;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
  if (w.info == nullptr) return false;
  const int width = std::clamp(page.width, 1, kMaxPageWidth);
  const int height = std::clamp(page.height, 1, kMaxPageHeight);
  if (!PngHeader(w.png, w.info, w.file, width, height)) return false;
  std::vector<std::uint8_t> packed;
  const bool painted = PaintStrips(page, [&](const std::uint8_t* rows, int count) {
    PackRows(rows, count, width, &packed);
    // The row size must equal the one PackRows used. A false result from libpng ends PaintStrips
    // early.
    return PngRows(w.png, packed.data(), count, (static_cast<std::size_t>(width) + 7) / 8);
  });
  if (!painted) return false;
  if (!PngEnd(w.png)) return false;
  // Data may still sit in the stdio buffer, and the destructor ignores what fclose returns, so a
  // full disk has to be noticed here.
  if (std::fflush(w.file) != 0) return false;
  error->clear();
  return true;
}

}  // namespace jobview

// Fontconfig keeps its caches for the life of the process; under LeakSanitizer that is not
// a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
