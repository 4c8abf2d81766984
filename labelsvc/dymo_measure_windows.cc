// The measurement's drawings on Windows: the label library draws into device contexts, two
// memory contexts compatible with the screen, each holding a 2000 x 2000 bitmap. They are
// made by the first MeasureLabel, renewed before each drawing and freed by ReleaseBuffers.
#include <windows.h>

#include <vector>

#include "labelsvc/dymo_measure.h"
#include "labelsvc/labels/top_down_dib_windows.h"

namespace {

constexpr int kSize = DymoMeasurement::kBufferSize;

// A memory context with its own compatible bitmap selected.
struct MemoryDrawing {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ first_bitmap = nullptr;  // what the context held before ours
  int fresh_state = 0;             // the context's state as made, saved

  explicit MemoryDrawing(HDC screen)
      : dc(CreateCompatibleDC(screen)), bitmap(CreateCompatibleBitmap(screen, kSize, kSize)) {
    if (dc == nullptr || bitmap == nullptr) return;
    first_bitmap = SelectObject(dc, bitmap);
    fresh_state = SaveDC(dc);
  }
  bool ok() const {
    return dc != nullptr && bitmap != nullptr && first_bitmap != nullptr && fresh_state != 0;
  }

  // As a new context with a new bitmap: the state as made (a drawing may leave its own font,
  // pen or mapping mode selected) and every pixel black, as a new bitmap's content is not
  // promised.
  bool Renew() {
    if (!RestoreDC(dc, fresh_state)) return false;
    fresh_state = SaveDC(dc);
    PatBlt(dc, 0, 0, kSize, kSize, BLACKNESS);
    return fresh_state != 0;
  }

  // The bitmap's pixels, top row first, as 0x00RRGGBB (the values GetPixel reads, one call
  // for all of them). GetDIBits wants the bitmap out of the context meanwhile.
  bool Read(std::vector<uint32_t>* pixels) const {
    BITMAPINFO info = TopDownDibInfo(kSize, kSize);
    pixels->resize(static_cast<size_t>(kSize) * kSize);
    SelectObject(dc, first_bitmap);
    const int rows = GetDIBits(dc, bitmap, 0, kSize, pixels->data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, bitmap);
    if (rows != kSize) return false;
    for (uint32_t& pixel : *pixels) pixel &= 0x00FFFFFF;  // the fourth byte is not colour
    return true;
  }
};

}  // namespace

// The screen context and the two drawings A and B; released in the order they were taken
// in reverse: the contexts B and A, the screen context, then the bitmaps.
struct DymoMeasurement::Buffers {
  HDC screen = GetDC(nullptr);
  MemoryDrawing a{screen};
  MemoryDrawing b{screen};
  std::vector<uint32_t> pixels;  // the last drawing read

  Buffers() = default;
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() {
    if (b.dc != nullptr) DeleteDC(b.dc);
    if (a.dc != nullptr) DeleteDC(a.dc);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (a.bitmap != nullptr) DeleteObject(a.bitmap);
    if (b.bitmap != nullptr) DeleteObject(b.bitmap);
  }
  bool ok() const { return screen != nullptr && a.ok() && b.ok(); }
};

DymoMeasurement::DymoMeasurement(DrawFunction draw) : draw_(std::move(draw)) {}
DymoMeasurement::~DymoMeasurement() = default;

void DymoMeasurement::MeasureLabel() {
  label_drawn_ = false;
  if (!buffers_) buffers_ = std::make_unique<Buffers>();
  if (!buffers_->ok() || !buffers_->a.Renew() || !buffers_->b.Renew()) {
    // No drawing, so nothing measured: the object's size is 0 x 0.
    buffers_.reset();
    return;
  }
  draw_(reinterpret_cast<LabelsDrawContext>(buffers_->a.dc));
  label_drawn_ = true;
  if (buffers_->a.Read(&buffers_->pixels)) {
    LabelPixelExtent(buffers_->pixels.data(), kSize, &label_pixel_width_, &label_pixel_height_);
  }
}

void DymoMeasurement::MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips,
                                    uint32_t* width_twips, uint32_t* height_twips) {
  *width_twips = 0;
  *height_twips = 0;
  if (!label_drawn_) return;  // MeasureLabel did not run, or had no drawing
  label_drawn_ = false;
  Buffers* const buffers = buffers_.get();
  draw_(reinterpret_cast<LabelsDrawContext>(buffers->b.dc));
  const uint32_t w = label_pixel_width_;
  const uint32_t h = label_pixel_height_;
  if (w == 0 || h == 0) return;
  // A ^= B over the label's area: the pixels where the two drawings differ become nonzero.
  BitBlt(buffers->a.dc, 0, 0, static_cast<int>(w), static_cast<int>(h), buffers->b.dc, 0, 0,
         SRCINVERT);
  if (!buffers->a.Read(&buffers->pixels)) return;
  uint32_t pixel_width = 0, pixel_height = 0;
  MarkedPixelSize(buffers->pixels.data(), kSize, w, h, &pixel_width, &pixel_height);
  *width_twips = pixel_width * label_width_twips / w;
  *height_twips = pixel_height * label_height_twips / h;
}

void DymoMeasurement::ReleaseBuffers() {
  label_drawn_ = false;
  buffers_.reset();
}
