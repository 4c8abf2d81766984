// A printed page as a list of drawing operations, in printer dots. Parsers build it from job
// bytes without any I/O; the painter draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace jobview {

/// Quarter turns clockwise about an operation's anchor.
enum class Rotation : std::uint8_t { k0 = 0, k90 = 1, k180 = 2, k270 = 3 };

/// One run of text in cells of a fixed-width font. The unrotated box is
/// cell_width * characters by cell_height with its top left at (x, y); a rotation turns it
/// about (x, y).
struct TextOp {
  int x = 0;
  int y = 0;
  int cell_width = 12;
  int cell_height = 24;
  std::string utf8;
  bool bold = false;
  bool underline = false;
  bool reverse = false;  // white on black
  Rotation rotation = Rotation::k0;
};

enum class Fill : std::uint8_t { kBlack, kWhite, kInvert };

struct RectOp {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Fill fill = Fill::kBlack;
};

/// A line of `thickness` dots from (x1, y1) to (x2, y2), for diagonals.
struct LineOp {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int thickness = 1;
};

/// Packed 1 bit per dot, rows on byte boundaries, most significant bit leftmost, 1 = black.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;

  [[nodiscard]] std::size_t BytesPerRow() const {
    return (static_cast<std::size_t>(width) + 7) / 8;
  }
  [[nodiscard]] bool At(int x, int y) const {
    return (bits[y * BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
  }
  void Set(int x, int y) { bits[y * BytesPerRow() + x / 8] |= 0x80 >> (x % 8); }
  /// Sets every dot of the `box_width` x `box_height` box whose top left is (x, y).
  void SetBox(int x, int y, int box_width, int box_height) {
    for (int dy = 0; dy < box_height; ++dy)
      for (int dx = 0; dx < box_width; ++dx) Set(x + dx, y + dy);
  }

  /// A `width` x `height` bitmap with no dot set.
  [[nodiscard]] static Bitmap Blank(int width, int height) {
    Bitmap blank;
    blank.width = width;
    blank.height = height;
    blank.bits.assign(blank.BytesPerRow() * height, 0);
    return blank;
  }
};

/// A bitmap placed with its top left at (x, y), each bit scale_x by scale_y dots.
struct BitmapOp {
  int x = 0;
  int y = 0;
  int scale_x = 1;
  int scale_y = 1;
  Bitmap bitmap;
};

/// A paper cut across the page at y.
struct CutOp {
  int y = 0;
  bool partial = false;
};

using DrawOp = std::variant<TextOp, RectOp, LineOp, BitmapOp, CutOp>;

/// Something in the job that prints nothing, or that the renderer does not draw.
struct JobNote {
  std::size_t offset = 0;  // of the command in the job
  std::string text;
};

struct Page {
  int width = 0;   // dots
  int height = 0;  // dots
  int copies = 1;
  std::vector<DrawOp> ops;
  std::vector<JobNote> notes;    // non-printing commands
  std::vector<JobNote> unknown;  // commands not understood, skipped
  // Beyond kMaxListedNotes of each kind only a count is kept.
  std::size_t notes_not_listed = 0;
  std::size_t unknown_not_listed = 0;
};

/// A job that cannot be read: what is wrong and where.
struct ParseError {
  std::size_t offset = 0;
  std::string message;
};

/// The outcome of a parse: the page, or the first error (then `page` holds what came
/// before it).
struct ParseResult {
  Page page;
  bool ok = true;
  ParseError error;
};

/// Canvas limits: a job asking for more is refused, never drawn on a huge canvas.
inline constexpr int kMaxPageWidth = 4096;
inline constexpr int kMaxPageHeight = 100000;  // 12.5 m of receipt at 203 dpi

/// A hostile job may hold millions of notes; a reader needs the first few.
inline constexpr std::size_t kMaxListedNotes = 1000;

/// Dots the painter may touch for one page, in whole pages: a real job draws most dots once
/// or twice, so more means drawing that cannot show on the paper.
inline constexpr std::uint64_t kMaxDrawnPages = 32;
inline constexpr std::uint64_t kMinDrawingWork = 1 << 24;  // a small label's fair share

/// Dots the painter would touch for `op` on a page `width` by `height`, clipped to it.
[[nodiscard]] std::uint64_t DrawingWork(const DrawOp& op, int width, int height);

}  // namespace jobview
