#include "labelsvc/dymo_measure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSize = DymoMeasurement::kBufferSize;

// The pixels of a drawn buffer; pixels on pages nothing touched are black and never read.
class DrawnPixels {
 public:
  explicit DrawnPixels(const PageBuffer& buffer)
      : pixels_(reinterpret_cast<const uint32_t*>(buffer.data())),
        in_use_(buffer.PagesInUse()),
        pixels_per_page_(buffer.page_size() / sizeof(uint32_t)) {}

  bool RowHasInk(uint32_t y) const {
    for (uint32_t x = 0; x < kSize; ++x) {
      if (Inked(y * kSize + x)) return true;
    }
    return false;
  }
  bool ColumnHasInk(uint32_t x) const {
    for (uint32_t y = 0; y < kSize; ++y) {
      if (Inked(y * kSize + x)) return true;
    }
    return false;
  }

 private:
  bool Inked(std::size_t index) const {
    return in_use_[index / pixels_per_page_] && pixels_[index] != 0;
  }

  const uint32_t* pixels_;
  std::vector<bool> in_use_;
  std::size_t pixels_per_page_;
};

}  // namespace

void ChangedPixelSize(const uint32_t* before, const uint32_t* after, uint32_t stride,
                      uint32_t width, uint32_t height, uint32_t* pixel_width,
                      uint32_t* pixel_height) {
  // Per row, the first and the last changed column; a row without a change has none.
  constexpr uint32_t kNone = UINT32_MAX;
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

void DymoMeasurement::Draw(PageBuffer& buffer) const {
  const LabelsDrawTarget target{reinterpret_cast<uint32_t*>(buffer.data()),
                                static_cast<int32_t>(kSize), static_cast<int32_t>(kSize),
                                static_cast<int32_t>(kSize * 4)};
  draw_(&target);
}

void DymoMeasurement::MeasureLabel() {
  if (!buffers_) buffers_ = std::make_unique<Buffers>();  // both read as black
  PageBuffer& a = buffers_->a;
  if (label_drawn_) a.Clear();  // the last MeasureLabel had no MeasureObject
  label_drawn_ = false;
  if (a.data() == nullptr || buffers_->b.data() == nullptr) return;
  Draw(a);
  label_drawn_ = true;

  // The first row and the first column without a nonzero pixel. Pages the drawing did not
  // touch are black and are not read, so only the drawn part of the buffer costs anything.
  const DrawnPixels pixels(a);
  for (uint32_t y = 0; y < kSize; ++y) {
    if (!pixels.RowHasInk(y)) {
      label_pixel_height_ = y;
      break;
    }
  }
  for (uint32_t x = 0; x < kSize; ++x) {
    if (!pixels.ColumnHasInk(x)) {
      label_pixel_width_ = x;
      break;
    }
  }
}

void DymoMeasurement::MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips,
                                    uint32_t* width_twips, uint32_t* height_twips) {
  *width_twips = 0;
  *height_twips = 0;
  if (!label_drawn_) return;  // MeasureLabel did not run
  label_drawn_ = false;
  PageBuffer& a_buffer = buffers_->a;
  PageBuffer& b_buffer = buffers_->b;
  Draw(b_buffer);
  const uint32_t w = std::min(label_pixel_width_, kSize);
  const uint32_t h = std::min(label_pixel_height_, kSize);
  if (w != 0 && h != 0) {
    uint32_t pixel_width = 0, pixel_height = 0;
    ChangedPixelSize(reinterpret_cast<const uint32_t*>(a_buffer.data()),
                     reinterpret_cast<const uint32_t*>(b_buffer.data()), kSize, w, h, &pixel_width,
                     &pixel_height);
    *width_twips = pixel_width * label_width_twips / w;
    *height_twips = pixel_height * label_height_twips / h;
  }
  a_buffer.Clear();
  b_buffer.Clear();
}

void DymoMeasurement::ReleaseBuffers() {
  label_drawn_ = false;
  if (!buffers_) return;
  buffers_->a.Release();
  buffers_->b.Release();
}
