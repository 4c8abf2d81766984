#include "labelsvc/dymo_measure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/page_buffer.h"

namespace {

constexpr uint32_t kSize = DymoMeasurement::kBufferSize;

// The pixels of a drawn buffer; pixels on pages nothing touched are black and never read.
class DrawnPixels {
 public:
  explicit DrawnPixels(const PageBuffer& buffer)
      : pixels_(reinterpret_cast<const uint32_t*>(buffer.data())),
        in_use_(buffer.PagesInUse()),
        pixels_per_page_(buffer.page_size() / sizeof(uint32_t)) {}

  bool HasInk(uint32_t x, uint32_t y) const { return Inked(std::size_t{y} * kSize + x); }

 private:
  bool Inked(std::size_t index) const {
    return in_use_[index / pixels_per_page_] && pixels_[index] != 0;
  }

  const uint32_t* pixels_;
  std::vector<bool> in_use_;
  std::size_t pixels_per_page_;
};

}  // namespace

struct DymoMeasurement::Buffers {
  PageBuffer a{kBufferSize * kBufferSize * sizeof(uint32_t)};
  PageBuffer b{kBufferSize * kBufferSize * sizeof(uint32_t)};
};

DymoMeasurement::DymoMeasurement(DrawFunction draw) : draw_(std::move(draw)) {}
DymoMeasurement::~DymoMeasurement() = default;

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
  LabelPixelExtent(
      kSize, [&pixels](uint32_t x, uint32_t y) { return pixels.HasInk(x, y); }, &label_pixel_width_,
      &label_pixel_height_);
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
