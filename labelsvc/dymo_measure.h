// The size a DYMO object takes once drawn. The label library reports no sizes, so the label
// is drawn twice off-screen, before and after a temporary object is added at the origin, and
// the box of the changed pixels is converted to twips. The drawings are pixel buffers on
// Linux (dymo_measure.cc) and GDI memory bitmaps on Windows (dymo_measure_windows.cc).
//
// Usage, per measured object: MeasureLabel(); add the temporary object; MeasureObject().
// The label's pixel size is kept from one measurement to the next. The buffers are made
// once; a measurement touches, and afterwards clears, only the pages the drawings wrote, and
// ReleaseBuffers gives those back (at the end of a label).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "labelsvc/dymo_pixel_box.h"
#include "labelsvc/labels/labels_api.h"

class PageBuffer;

class DymoMeasurement {
 public:
  static constexpr int kBufferSize = 2000;  // pixels per side
  /// Draws the current label into a buffer (the library's DrawLabel).
  using DrawFunction = std::function<void(LabelsDrawContext)>;

  explicit DymoMeasurement(DrawFunction draw);
  ~DymoMeasurement();

  /// Draws the label into buffer A and finds its pixel extent: the first all-black row
  /// gives the pixel height, the first all-black column the pixel width. A label that
  /// fills the buffer in a direction keeps the previous size in that direction.
  void MeasureLabel();

  /// Draws the label into buffer B, compares it with A over the label's pixel area and
  /// returns the box of the changed pixels as {right + left + 1, bottom + top + 1} pixels
  /// converted with the label's twips-per-pixel ratio (32-bit unsigned arithmetic). While
  /// the label's pixel width or height is 0 (nothing measured, or a blank drawing) the
  /// size is 0 x 0. The next measurement starts from both buffers cleared.
  void MeasureObject(uint32_t label_width_twips, uint32_t label_height_twips, uint32_t* width_twips,
                     uint32_t* height_twips);

  /// Returns the buffers' memory to the system; the next measurement takes it again.
  void ReleaseBuffers();

  uint32_t label_pixel_width() const { return label_pixel_width_; }
  uint32_t label_pixel_height() const { return label_pixel_height_; }

 private:
  struct Buffers;  // the two drawing surfaces, per platform (dymo_measure_windows.cc)
  void Draw(PageBuffer& buffer) const;

  DrawFunction draw_;
  std::unique_ptr<Buffers> buffers_;  // made by the first MeasureLabel
  bool label_drawn_ = false;          // MeasureLabel ran since the last MeasureObject
  uint32_t label_pixel_width_ = 0;
  uint32_t label_pixel_height_ = 0;
};
