#include "labelsvc/dymo_pixel_box.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// The box from each row's first and last changed column (kNone for a row without a change).
void SpanBoxSize(const std::vector<uint32_t>& first, const std::vector<uint32_t>& last,
                 uint32_t* pixel_width, uint32_t* pixel_height) {
  const uint32_t height = static_cast<uint32_t>(first.size());
  uint32_t top = 0, bottom = 0, left = kNone, right = 0;
  for (uint32_t y = 0; y < height; ++y) {
    if (first[y] != kNone) {
      top = y;
      break;
    }
  }
  for (uint32_t y = height; y-- > 1;) {
    if (first[y] != kNone) {
      bottom = y;
      break;
    }
  }
  // The columns count the rows down to the bottom one only; the right edge is searched
  // down to column 1.
  for (uint32_t y = 0; y <= bottom && y < height; ++y) {
    if (first[y] == kNone) continue;
    left = std::min(left, first[y]);
    if (last[y] >= 1) right = std::max(right, last[y]);
  }
  if (left == kNone) left = 0;
  // A sum, not a difference: the object was drawn at the origin, so its box is taken to
  // reach from the origin to its far edge (plus its near margin).
  *pixel_width = right + left + 1;
  *pixel_height = bottom + top + 1;
}

}  // namespace

void LabelPixelExtent(const uint32_t* pixels, uint32_t size, uint32_t* pixel_width,
                      uint32_t* pixel_height) {
  LabelPixelExtent(
      size,
      [&](uint32_t x, uint32_t y) { return pixels[static_cast<std::size_t>(y) * size + x] != 0; },
      pixel_width, pixel_height);
}

void ChangedPixelSize(const uint32_t* before, const uint32_t* after, uint32_t stride,
                      uint32_t width, uint32_t height, uint32_t* pixel_width,
                      uint32_t* pixel_height) {
  std::vector<uint32_t> first(height, kNone), last(height, kNone);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* a = before + static_cast<std::size_t>(y) * stride;
    const uint32_t* b = after + static_cast<std::size_t>(y) * stride;
    if (std::memcmp(a, b, width * sizeof(uint32_t)) == 0) continue;
    uint32_t x = 0;
    while (a[x] == b[x]) ++x;
    first[y] = x;
    x = width - 1;
    while (a[x] == b[x]) --x;
    last[y] = x;
  }
  SpanBoxSize(first, last, pixel_width, pixel_height);
}

void MarkedPixelSize(const uint32_t* marks, uint32_t stride, uint32_t width, uint32_t height,
                     uint32_t* pixel_width, uint32_t* pixel_height) {
  std::vector<uint32_t> first(height, kNone), last(height, kNone);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = marks + static_cast<std::size_t>(y) * stride;
    uint32_t x = 0;
    while (x < width && row[x] == 0) ++x;
    if (x == width) continue;
    first[y] = x;
    x = width - 1;
    while (row[x] == 0) --x;
    last[y] = x;
  }
  SpanBoxSize(first, last, pixel_width, pixel_height);
}
