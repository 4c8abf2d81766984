#include "labelsvc/dymo_measure.h"

#include <algorithm>

namespace {

constexpr uint32_t kSize = DymoMeasurement::kBufferSize;

bool RowHasInk(const uint32_t* row, uint32_t width) {
  return std::any_of(row, row + width, [](uint32_t p) { return p != 0; });
}

// Whether any pixel of column x among rows 0..last_row is nonzero.
bool ColumnHasInk(const uint32_t* pixels, uint32_t stride, uint32_t x, uint32_t last_row) {
  for (uint32_t y = 0; y <= last_row; ++y) {
    if (pixels[y * stride + x] != 0) return true;
  }
  return false;
}

}  // namespace

void ChangedPixelSize(const uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
                      uint32_t* pixel_width, uint32_t* pixel_height) {
  uint32_t top = 0, bottom = 0, left = 0, right = 0;
  for (uint32_t y = 0; y < height; ++y) {
    if (RowHasInk(pixels + y * stride, width)) {
      top = y;
      break;
    }
  }
  for (uint32_t y = height; y-- > 1;) {
    if (RowHasInk(pixels + y * stride, width)) {
      bottom = y;
      break;
    }
  }
  for (uint32_t x = 0; x < width; ++x) {
    if (ColumnHasInk(pixels, stride, x, bottom)) {
      left = x;
      break;
    }
  }
  for (uint32_t x = width; x-- > 1;) {
    if (ColumnHasInk(pixels, stride, x, bottom)) {
      right = x;
      break;
    }
  }
  // A sum, not a difference: the object was drawn at the origin, so its box is taken to
  // reach from the origin to its far edge (plus its near margin).
  *pixel_width = right + left + 1;
  *pixel_height = bottom + top + 1;
}

void DymoMeasurement::Draw(std::vector<uint32_t>& pixels) const {
  const LabelsDrawTarget target{pixels.data(), static_cast<int32_t>(kSize),
                                static_cast<int32_t>(kSize), static_cast<int32_t>(kSize * 4)};
  draw_(target);
}

void DymoMeasurement::MeasureLabel() {
  buffers_ = std::make_unique<Buffers>();  // both start black
  const std::vector<uint32_t>& a = buffers_->a;
  Draw(buffers_->a);

  // One pass marks the rows and columns holding a nonzero pixel.
  std::vector<bool> row_ink(kSize, false), column_ink(kSize, false);
  for (uint32_t y = 0; y < kSize; ++y) {
    const uint32_t* row = a.data() + y * kSize;
    for (uint32_t x = 0; x < kSize; ++x) {
      if (row[x] != 0) {
        row_ink[y] = true;
        column_ink[x] = true;
      }
    }
  }
  const auto first_blank_row = std::find(row_ink.begin(), row_ink.end(), false);
  if (first_blank_row != row_ink.end()) {
    label_pixel_height_ = static_cast<uint32_t>(first_blank_row - row_ink.begin());
  }
  const auto first_blank_column = std::find(column_ink.begin(), column_ink.end(), false);
  if (first_blank_column != column_ink.end()) {
    label_pixel_width_ = static_cast<uint32_t>(first_blank_column - column_ink.begin());
  }
}

void DymoMeasurement::MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips,
                                    uint32_t* width_twips, uint32_t* height_twips) {
  *width_twips = 0;
  *height_twips = 0;
  if (!buffers_) return;  // MeasureLabel did not run
  Draw(buffers_->b);
  const uint32_t w = std::min(label_pixel_width_, kSize);
  const uint32_t h = std::min(label_pixel_height_, kSize);
  if (w != 0 && h != 0) {
    uint32_t* a = buffers_->a.data();
    const uint32_t* b = buffers_->b.data();
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) a[y * kSize + x] ^= b[y * kSize + x];
    }
    uint32_t pixel_width = 0, pixel_height = 0;
    ChangedPixelSize(a, kSize, w, h, &pixel_width, &pixel_height);
    *width_twips = pixel_width * label_width_twips / w;
    *height_twips = pixel_height * label_height_twips / h;
  }
  buffers_.reset();
}
