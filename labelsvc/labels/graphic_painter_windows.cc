// Pictures (BMP or PNG, see grey_picture.h; PNG through the Windows Imaging Component):
// black-and-white pictures are scaled to the object's box dot for dot, without smoothing;
// grey pictures are resampled to the device's dots and dithered there, as on Linux.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/grey_picture.h"
#include "foundation/halftone.h"
#include "labelsvc/labels/dot_canvas_windows.h"
#include "labelsvc/labels/picture_source.h"

namespace labels {
namespace {

void PaintPicture(const DotCanvas& canvas, const LabelObject& object,
                  const GraphicObject& graphic) {
  GreyPicture picture;
  if (!LoadPicture(graphic.path, &picture)) return;
  const LabelsRect& p = object.position;
  const auto [width, height] = PictureBoxTwips(p, picture);
  // The content's own frame: a turned picture's box is its height wide.
  const bool turned = object.angle == 90 || object.angle == 270;
  const uint32_t dots_wide =
      std::min<uint32_t>(std::max(1, canvas.Dots(turned ? height : width)), kLargestPictureSide);
  const uint32_t dots_high =
      std::min<uint32_t>(std::max(1, canvas.Dots(turned ? width : height)), kLargestPictureSide);
  if (uint64_t{dots_wide} * dots_high > kLargestPicturePixels) return;
  // Black-and-white pictures are thresholded at their own pixels and then scaled (their
  // rows may be the printer's dots as stored); grey ones are dithered at the device's dots.
  std::vector<uint8_t> dots;
  if (picture.black_and_white) {
    const std::vector<uint8_t> own = Halftone(picture);
    const std::vector<uint32_t> columns = NearestSources(dots_wide, picture.width);
    dots.reserve(static_cast<size_t>(dots_wide) * dots_high);
    for (uint32_t sy : NearestSources(dots_high, picture.height)) {
      const uint8_t* row = &own[static_cast<size_t>(sy) * picture.width];
      for (uint32_t sx : columns) dots.push_back(row[sx]);
    }
  } else {
    dots = Halftone(Resampled(picture, dots_wide, dots_high));
  }
  DotMask mask;
  mask.width = static_cast<int>(dots_wide);
  mask.height = static_cast<int>(dots_high);
  mask.dots = std::move(dots);
  canvas.Paint(mask, canvas.Dots(p.x), canvas.Dots(p.y), object.angle, 0);
}

}  // namespace

void PaintGraphicDots(const DotCanvas& canvas, const LabelObject& object,
                      const GraphicObject& graphic) {
  try {
    PaintPicture(canvas, object, graphic);
  } catch (const std::bad_alloc&) {
    // A picture too large to hold draws nothing, as one that cannot be read.
  }
}

}  // namespace labels
