/*
 * Draws a label by putting back pixels of an earlier drawing and painting only the objects that
 * follow it. Draw asks Matches whether the stored entry is a beginning of this label, gathers a
 * pixel box from recorded ink extents, and checks the target outside the paper before anything
 * writes there. It then paints in label order, and Store copies the box before the last object
 * goes on. When the check fails, RenderLabel draws everything and the entry stays as it was.
 */
#include "labelsvc/labels/drawing_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "labelsvc/labels/cairo_handles.h"
#include "labelsvc/labels/label_renderer.h"
#include "labelsvc/labels/object_painter.h"

namespace labels {
namespace {

constexpr double kTwipsPerInch = 1440;
// Device pixels added around an object's ink extents: antialiasing reaches one pixel past
// them, and glyphs placed on a surface round their positions by up to half a pixel.
constexpr int kInkMargin = 3;

double DevicePixels(int twips, double dpi) { return twips * dpi / kTwipsPerInch; }

// The pixels the paper covers fully: painted opaque white whatever was below them.
PixelBox PaperInterior(const StockDefinition& stock, double dpi) {
  // The 0.01 keeps rounding noise from counting a partly covered pixel as covered. A side of
  // exactly 336 pixels gives 335, which only puts one more column under the zero check.
  return {0, 0, static_cast<int>(std::floor(DevicePixels(stock.width_twips, dpi) - 0.01)),
          static_cast<int>(std::floor(DevicePixels(stock.height_twips, dpi) - 0.01))};
}

// Every pixel painting the paper may change, its antialiased edges included.
PixelBox PaperPixelBox(const StockDefinition& stock, double dpi) {
  return {0, 0, static_cast<int>(std::ceil(DevicePixels(stock.width_twips, dpi))) + 1,
          static_cast<int>(std::ceil(DevicePixels(stock.height_twips, dpi))) + 1};
}

uint32_t* Row(const LabelsDrawTarget& target, int y) {
  return target.pixels + static_cast<std::size_t>(y) * (target.stride_bytes / 4);
}

// All 32 bits count, the byte RGB24 leaves unused too, so 0xFF000000 is not zero.
bool ZeroPixels(const uint32_t* from, int count) {
  uint32_t any = 0;
  for (int i = 0; i < count; ++i) any |= from[i];
  return any == 0;
}

// Whether every pixel of `box` that the paper does not cover fully is 0 in `target`.
bool ZeroOutsidePaper(const LabelsDrawTarget& target, const PixelBox& box,
                      const PixelBox& interior) {
  for (int y = box.y0; y < box.y1; ++y) {
    const uint32_t* row = Row(target, y);
    // Rows crossing the paper are checked only beside it, other rows over the box's whole width.
    if (y >= interior.y0 && y < interior.y1) {
      const int left_end = std::min(box.x1, interior.x0);
      const int right_start = std::max(box.x0, interior.x1);
      if (left_end > box.x0 && !ZeroPixels(row + box.x0, left_end - box.x0)) return false;
      if (box.x1 > right_start && !ZeroPixels(row + right_start, box.x1 - right_start)) {
        return false;
      }
    } else if (!ZeroPixels(row + box.x0, box.x1 - box.x0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void PixelBox::Add(const PixelBox& other) {
  // Taking an empty box's zeros into the minimum would stretch the result to the origin.
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

PixelBox PixelBox::Within(int width, int height) const {
  PixelBox box{std::max(x0, 0), std::max(y0, 0), std::min(x1, width), std::min(y1, height)};
  // An empty result becomes all zeros, so widths taken from it are never negative.
  return box.empty() ? PixelBox{} : box;
}

PixelBox ObjectPixelBox(const LabelObject& object, double dpi) {
  // Painted onto a recording surface, which measures what the operations would cover.
  Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
  {
    Context cr(cairo_create(recording.get()));
    cairo_scale(cr.get(), dpi / kTwipsPerInch, dpi / kTwipsPerInch);
    PaintObject(cr.get(), object);
  }
  double x = 0, y = 0, width = 0, height = 0;
  cairo_recording_surface_ink_extents(recording.get(), &x, &y, &width, &height);
  if (!(width > 0 && height > 0)) return {};
  // Far outside any target: clamped before the conversion to int.
  auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
  // Ink from 10.4 to 20.2 gives 10 - 3 = 7 up to, but excluding, 21 + 3 = 24.
  return {pixel(std::floor(x)) - kInkMargin, pixel(std::floor(y)) - kInkMargin,
          pixel(std::ceil(x + width)) + kInkMargin, pixel(std::ceil(y + height)) + kInkMargin};
}

bool DrawingCache::Matches(const Label& label, double dpi, const LabelsDrawTarget& target) const {
  if (!valid_ || width_ != target.width || height_ != target.height ||
      stride_bytes_ != target.stride_bytes || dpi_ != dpi ||
      stock_width_ != label.stock().width_twips || stock_height_ != label.stock().height_twips) {
    return false;
  }
  const std::vector<LabelObject>& objects = label.objects();
  // Handles must match in order from the first object. Contents are not compared, so a handle has
  // to keep standing for the same drawing. An entry without handles is bare paper.
  if (handles_.size() > objects.size()) return false;
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] != objects[i].handle) return false;
  }
  return true;
}

// REQUIRES: `box` clipped to the target, since rows are copied unchecked.
void DrawingCache::Store(const Label& label, std::size_t objects, double dpi, const PixelBox& box,
                         const LabelsDrawTarget& target) {
  width_ = target.width;
  height_ = target.height;
  stride_bytes_ = target.stride_bytes;
  dpi_ = dpi;
  stock_width_ = label.stock().width_twips;
  stock_height_ = label.stock().height_twips;
  handles_.clear();
  for (std::size_t i = 0; i < objects; ++i) handles_.push_back(label.objects()[i].handle);
  box_ = box;
  const int row = box.x1 - box.x0;
  pixels_.resize(box.empty() ? 0 : static_cast<std::size_t>(row) * (box.y1 - box.y0));
  for (int y = box.y0; y < box.y1; ++y) {
    std::memcpy(pixels_.data() + static_cast<std::size_t>(y - box.y0) * row,
                Row(target, y) + box.x0, static_cast<std::size_t>(row) * sizeof(uint32_t));
  }
  valid_ = true;
}

void DrawingCache::Restore(const LabelsDrawTarget& target) const {
  const int row = box_.x1 - box_.x0;
  for (int y = box_.y0; y < box_.y1; ++y) {
    std::memcpy(Row(target, y) + box_.x0,
                pixels_.data() + static_cast<std::size_t>(y - box_.y0) * row,
                static_cast<std::size_t>(row) * sizeof(uint32_t));
  }
}

void DrawingCache::Clear() {
  valid_ = false;
  handles_.clear();
  // clear() would keep the capacity; the swap hands the buffer to a temporary that frees it.
  std::vector<uint32_t>().swap(pixels_);
}

void DrawingCache::Draw(const Label& label, double dpi, const LabelsDrawTarget& target) {
  const std::vector<LabelObject>& objects = label.objects();
  const bool hit = Matches(label, dpi, target);
  // With 3 objects cached and 5 in the label, start is 3 and keep is 4: object 3 is painted and
  // stored, object 4 only painted. Once the last object is deleted, start can exceed keep, hence
  // the max below.
  const std::size_t start = hit ? handles_.size() : 0;
  // A new entry holds every object but the last: the one a measurement adds and removes.
  const std::size_t keep = objects.empty() ? 0 : objects.size() - 1;
  PixelBox box = hit ? box_ : PaperPixelBox(label.stock(), dpi);
  for (std::size_t i = start; i < keep; ++i) box.Add(ObjectPixelBox(objects[i], dpi));
  box = box.Within(target.width, target.height);
  // cairo draws only on whole 32-bit rows; what it would not draw is not cached either.
  const bool usable = target.stride_bytes % 4 == 0 &&
                      ZeroOutsidePaper(target, box, PaperInterior(label.stock(), dpi));
  // Writes the memory directly, so it comes before cairo wraps these pixels in a surface.
  if (hit && usable) Restore(target);

  Surface surface(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(target.pixels), CAIRO_FORMAT_RGB24, target.width,
      target.height, target.stride_bytes));
  Context cr(cairo_create(surface.get()));
  objects_painted_ = objects.size() - (usable ? start : 0);
  if (!usable) {
    RenderLabel(cr.get(), label, dpi);
  } else {
    if (!hit) PaintPaper(cr.get(), label.stock(), dpi);
    PaintObjects(cr.get(), label, dpi, start, std::max(start, keep));
    // A hit with nothing new to keep leaves the entry alone. Otherwise the flush must come first,
    // as Store reads the pixels behind cairo's back.
    if (!hit || keep > start) {
      cairo_surface_flush(surface.get());
      Store(label, keep, dpi, box, target);
    }
    // The last object is painted onto the target's real pixels, as in a full drawing, so its box
    // needs no zero check.
    PaintObjects(cr.get(), label, dpi, std::max(start, keep), objects.size());
  }
  cr.reset();
  cairo_surface_flush(surface.get());
}

}  // namespace labels
