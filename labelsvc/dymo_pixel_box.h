// The pixel arithmetic of the DYMO measurement, shared by its drawing surfaces (pixel
// buffers on Linux, GDI memory bitmaps on Windows): the label's extent in a drawing, and the
// box of the pixels a temporary object changed.
#pragma once

#include <cstdint>

/// The first row and the first column of the `size` x `size` drawing without ink
/// (`has_ink(x, y)` false for all their pixels) give the label's pixel height and width; an
/// output stays as it was when every row (or column) holds ink. A row or column is read only
/// up to its first inked pixel.
template <typename HasInk>
void LabelPixelExtent(uint32_t size, const HasInk& has_ink, uint32_t* pixel_width,
                      uint32_t* pixel_height) {
  for (uint32_t y = 0; y < size; ++y) {
    uint32_t x = 0;
    while (x < size && !has_ink(x, y)) ++x;
    if (x == size) {
      *pixel_height = y;
      break;
    }
  }
  for (uint32_t x = 0; x < size; ++x) {
    uint32_t y = 0;
    while (y < size && !has_ink(x, y)) ++y;
    if (y == size) {
      *pixel_width = x;
      break;
    }
  }
}

/// The same over a drawing held whole, row after row, where a nonzero pixel is ink.
void LabelPixelExtent(const uint32_t* pixels, uint32_t size, uint32_t* pixel_width,
                      uint32_t* pixel_height);

/// The box of the pixels that differ between two images of `width` x `height` pixels (row
/// stride `stride` pixels), as pixel width right + left + 1 and height bottom + top + 1; the
/// bottom row and right column are searched down to 1, and the columns over the rows down
/// to the bottom one, as the measurement always has.
void ChangedPixelSize(const uint32_t* before, const uint32_t* after, uint32_t stride,
                      uint32_t width, uint32_t height, uint32_t* pixel_width,
                      uint32_t* pixel_height);

/// The same box over one image whose nonzero pixels mark the changes (the exclusive-or of
/// the two drawings).
void MarkedPixelSize(const uint32_t* marks, uint32_t stride, uint32_t width, uint32_t height,
                     uint32_t* pixel_width, uint32_t* pixel_height);
