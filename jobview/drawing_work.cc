/*
 * Estimates how many dots painting one operation costs, so that a page's total can be weighed
 * before anything is drawn. Rectangles and bitmaps are charged for the part on the page, text for
 * each cell wherever it lands, and lines for at most one page.
 */
#include <algorithm>
#include <cstdlib>

#include "jobview/draw_ops.h"

namespace jobview {
namespace {

// Dots of the box [left, left + width) x [top, top + height) inside the page.
std::uint64_t Clipped(long long left, long long top, long long width, long long height,
                      int page_width, int page_height) {
  // The edges are 64-bit so that left + width cannot overflow an int. A box at -10 that is 30 wide
  // keeps 20 dots.
  const long long x0 = std::max(0LL, left), x1 = std::min<long long>(page_width, left + width);
  const long long y0 = std::max(0LL, top), y1 = std::min<long long>(page_height, top + height);
  if (x1 <= x0 || y1 <= y0) return 0;
  return static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
}

std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte character counts once.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::uint64_t DrawingWork(const DrawOp& op, int width, int height) {
  const std::uint64_t page = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  std::uint64_t work = 0;
  if (const auto* text = std::get_if<TextOp>(&op)) {
    // Every glyph is laid out wherever it lands; count its cell.
    work = static_cast<std::uint64_t>(Characters(text->utf8)) *
           static_cast<std::uint64_t>(std::max(1, text->cell_width)) *
           static_cast<std::uint64_t>(std::max(1, text->cell_height));
  } else if (const auto* rect = std::get_if<RectOp>(&op)) {
    work = Clipped(rect->x, rect->y, rect->width, rect->height, width, height);
  } else if (const auto* line = std::get_if<LineOp>(&op)) {
    // An upper bound on the dots along the line: (0, 0) to (30, 40) counts 71.
    const long long length = std::llabs(static_cast<long long>(line->x2) - line->x1) +
                             std::llabs(static_cast<long long>(line->y2) - line->y1) + 1;
    work = std::min<std::uint64_t>(static_cast<std::uint64_t>(length) *
                                       static_cast<std::uint64_t>(std::max(1, line->thickness)),
                                   page);
  } else if (const auto* image = std::get_if<BitmapOp>(&op)) {
    // The painter walks each row on the page across the whole bitmap, then fills its dots.
    const long long w = static_cast<long long>(image->bitmap.width) * image->scale_x;
    const long long h = static_cast<long long>(image->bitmap.height) * image->scale_y;
    // A one-dot-wide box on a one-dot-wide page yields just the number of visible rows.
    const std::uint64_t rows = Clipped(0, image->y, 1, h, 1, height);
    work = Clipped(image->x, image->y, w, h, width, height) +
           rows * static_cast<std::uint64_t>(image->bitmap.width);
  } else {
    work = static_cast<std::uint64_t>(width);
  }
  // The extra dot gives even an invisible operation a cost, so a long list of them still adds up.
  return work + 1;
}

}  // namespace jobview
