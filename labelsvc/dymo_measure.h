// The size a DYMO object takes once drawn. The label library reports no sizes, so the label
// is drawn twice into off-screen pixel buffers, before and after a temporary object is added
// at the origin, and the box of the changed pixels is converted to twips.
//
// Usage, per measured object: MeasureLabel(); add the temporary object; MeasureObject().
// The label's pixel size is kept from one measurement to the next. The buffers are made
// once; a measurement touches, and afterwards clears, only the pages the drawings wrote, and
// ReleaseBuffers gives those back (at the end of a label).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/page_buffer.h"
#include "labelsvc/labels/labels_api.h"

class DymoMeasurement {
 public:
  static constexpr int kBufferSize = 2000;  // pixels per side
  /// Draws the current label into a buffer (the library's DrawLabel).
  using DrawFunction = std::function<void(LabelsDrawContext)>;

  explicit DymoMeasurement(DrawFunction draw) : draw_(std::move(draw)) {}

  /// Draws the label into buffer A and finds its pixel extent: the first all-black row
  /// gives the pixel height, the first all-black column the pixel width. A label that
  /// fills the buffer in a direction keeps the previous size in that direction.
  void MeasureLabel();

  /// Draws the label into buffer B, compares it with A over the label's pixel area and
  /// returns the box of the changed pixels as {right + left + 1, bottom + top + 1} pixels
  /// converted with the label's twips-per-pixel ratio (32-bit unsigned arithmetic). While
  /// the label's pixel width or height is 0 (nothing measured, or a blank drawing) the
  /// size is 0 x 0. Leaves both buffers cleared.
  void MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips, uint32_t* width_twips,
                     uint32_t* height_twips);

  /// Returns the buffers' memory to the system; the next measurement takes it again.
  void ReleaseBuffers();

  uint32_t label_pixel_width() const { return label_pixel_width_; }
  uint32_t label_pixel_height() const { return label_pixel_height_; }

 private:
  struct Buffers {
    PageBuffer a{kBufferSize * kBufferSize * sizeof(uint32_t)};
    PageBuffer b{kBufferSize * kBufferSize * sizeof(uint32_t)};
  };
  void Draw(PageBuffer& buffer) const;

  DrawFunction draw_;
  std::unique_ptr<Buffers> buffers_;  // made by the first MeasureLabel
  bool label_drawn_ = false;          // MeasureLabel ran since the last MeasureObject
  uint32_t label_pixel_width_ = 0;
  uint32_t label_pixel_height_ = 0;
};

/// The box of the pixels that differ between two images of `width` x `height` pixels (row
/// stride `stride` pixels), as pixel width right + left + 1 and height bottom + top + 1; the
/// bottom row and right column are searched down to 1, and the columns over the rows down
/// to the bottom one, as the measurement always has.
void ChangedPixelSize(const uint32_t* before, const uint32_t* after, uint32_t stride,
                      uint32_t width, uint32_t height, uint32_t* pixel_width,
                      uint32_t* pixel_height);
