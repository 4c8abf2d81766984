// Pictures (BMP or PNG, see grey_picture.h): black pixels of black-and-white pictures are
// painted black, scaled to the object's box without smoothing; grey pictures are dithered
// at the device's resolution.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/grey_picture.h"
#include "foundation/halftone.h"
#include "labelsvc/labels/cairo_handles.h"
#include "labelsvc/labels/object_painter.h"
#include "labelsvc/labels/picture_source.h"

namespace labels {
namespace {

// An A8 mask, opaque where `dots` prints; null when the surface cannot be made.
Surface MaskOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& dots) {
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(width),
                                          static_cast<int>(height)));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(mask.get());
  unsigned char* pixels = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      pixels[y * stride + x] = dots[static_cast<size_t>(y) * width + x] ? 0xFF : 0;
  }
  cairo_surface_mark_dirty(mask.get());
  return mask;
}

// Device pixels that a user-space length along the current x or y axis covers.
uint32_t DevicePixels(cairo_t* cr, double dx, double dy) {
  cairo_user_to_device_distance(cr, &dx, &dy);
  return static_cast<uint32_t>(std::max(1.0, std::round(std::hypot(dx, dy))));
}

// Grey pictures are resampled to the device's pixels and dithered there, so the dither's
// dots are the printer's dots rather than blown-up pixels.
Surface DitheredMask(const GreyPicture& picture, uint32_t width, uint32_t height) {
  return MaskOf(width, height, Halftone(Resampled(picture, width, height)));
}

void PaintPicture(cairo_t* cr, const LabelObject& object, const GraphicObject& graphic) {
  GreyPicture picture;
  if (!LoadPicture(graphic.path, &picture)) return;
  const double pixel_width = picture.width;
  const double pixel_height = picture.height;
  const LabelsRect& p = object.position;
  const auto [width, height] = PictureBoxTwips(p, picture);
  PlaceTurned(cr, p.x, p.y, object.angle, width, height);
  Surface mask;
  if (picture.black_and_white) {
    mask = MaskOf(picture.width, picture.height, Halftone(picture));
    cairo_scale(cr, width / pixel_width, height / pixel_height);
  } else {
    const uint32_t dots_wide = std::min(DevicePixels(cr, width, 0), kLargestPictureSide);
    const uint32_t dots_high = std::min(DevicePixels(cr, 0, height), kLargestPictureSide);
    if (uint64_t{dots_wide} * dots_high > kLargestPicturePixels) return;
    mask = DitheredMask(picture, dots_wide, dots_high);
    cairo_scale(cr, width / dots_wide, height / dots_high);
  }
  if (!mask) return;
  SetColour(cr, 0);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace

void PaintGraphic(cairo_t* cr, const LabelObject& object, const GraphicObject& graphic) {
  try {
    PaintPicture(cr, object, graphic);
  } catch (const std::bad_alloc&) {
    // A picture too large to hold draws nothing, as one that cannot be read.
  }
}

}  // namespace labels
