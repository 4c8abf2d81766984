// The size a DYMO object takes once drawn. The label library reports no sizes, so the label
// is drawn twice into off-screen pixel buffers, before and after a temporary object is added
// at the origin, and the box of the changed pixels is converted to twips.
//
// Usage, per measured object: MeasureLabel(); add the temporary object; MeasureObject().
// The buffers exist only between the two calls; the label's pixel size is kept from one
// measurement to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "labelsvc/labels/labels_api.h"

class DymoMeasurement {
 public:
  static constexpr int kBufferSize = 2000;  // pixels per side
  /// Draws the current label into a buffer (the library's DrawLabel).
  using DrawFunction = std::function<void(const LabelsDrawTarget&)>;

  explicit DymoMeasurement(DrawFunction draw) : draw_(std::move(draw)) {}

  /// Draws the label into buffer A and finds its pixel extent: the first all-black row
  /// gives the pixel height, the first all-black column the pixel width. A label that
  /// fills the buffer in a direction keeps the previous size in that direction.
  void MeasureLabel();

  /// Draws the label into buffer B, combines it into A by exclusive or over the label's
  /// pixel area and returns the changed box as {right + left + 1, bottom + top + 1} pixels
  /// converted with the label's twips-per-pixel ratio (32-bit unsigned arithmetic). While
  /// the label's pixel width or height is 0 (nothing measured, or a blank drawing) the
  /// size is 0 x 0. Releases the buffers.
  void MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips,
                     uint32_t* width_twips, uint32_t* height_twips);

  uint32_t label_pixel_width() const { return label_pixel_width_; }
  uint32_t label_pixel_height() const { return label_pixel_height_; }

 private:
  struct Buffers {
    std::vector<uint32_t> a = std::vector<uint32_t>(kBufferSize * kBufferSize, 0);
    std::vector<uint32_t> b = std::vector<uint32_t>(kBufferSize * kBufferSize, 0);
  };
  void Draw(std::vector<uint32_t>& pixels) const;

  DrawFunction draw_;
  std::unique_ptr<Buffers> buffers_;
  uint32_t label_pixel_width_ = 0;
  uint32_t label_pixel_height_ = 0;
};

/// The changed box of an exclusive-or image of `width` x `height` pixels (row stride
/// `stride` pixels), as pixel width right + left + 1 and height bottom + top + 1; the
/// bottom row and right column are searched down to 1, as the measurement always has.
void ChangedPixelSize(const uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
                      uint32_t* pixel_width, uint32_t* pixel_height);
