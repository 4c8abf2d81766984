// Pictures (BMP or PNG, see grey_picture.h): black pixels of black-and-white pictures are
// painted black, scaled to the object's box without smoothing; grey pictures are dithered
// at the device's resolution.
#include <sys/stat.h>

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
#include "labelsvc/labels/object_painter.h"

namespace labels {
namespace {

constexpr double kTwipsPerPixelWithoutBox = 15;  // 96 dpi

// Empty when the file cannot be read, or when its header shows it is larger than the
// picture it holds could be (a huge file named as a picture is not read into memory).
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
  if (!file) return bytes;
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0) return bytes;
  unsigned char chunk[65536];
  size_t got = fread(chunk, 1, kPictureHeadSize, file.get());
  const auto size = static_cast<uint64_t>(st.st_size);
  if (S_ISREG(st.st_mode) && size > got &&
      size > LargestPictureFile(std::string_view(reinterpret_cast<const char*>(chunk), got))) {
    return bytes;
  }
  bytes.insert(bytes.end(), chunk, chunk + got);
  while ((got = fread(chunk, 1, sizeof chunk, file.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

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
  GreyPicture fitted;
  fitted.width = width;
  fitted.height = height;
  fitted.black_and_white = false;
  fitted.grey.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t sy = static_cast<uint32_t>(static_cast<uint64_t>(y) * picture.height / height);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * picture.width / width);
      fitted.grey[static_cast<size_t>(y) * width + x] = picture.At(sx, sy);
    }
  }
  return MaskOf(width, height, Halftone(fitted));
}

constexpr uint32_t kLargestSide = 32768;

void PaintPicture(cairo_t* cr, const LabelObject& object, const GraphicObject& graphic) {
  const std::vector<unsigned char> bytes = ReadFile(graphic.path);
  GreyPicture picture;
  if (!DecodePicture(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     &picture) ||
      picture.width > kLargestSide || picture.height > kLargestSide) {
    return;
  }
  const double pixel_width = picture.width;
  const double pixel_height = picture.height;
  const LabelsRect& p = object.position;
  const double width =
      p.width > 0 && p.width < kUnboundedTwips ? p.width : pixel_width * kTwipsPerPixelWithoutBox;
  const double height = p.height > 0 && p.height < kUnboundedTwips
                            ? p.height
                            : pixel_height * kTwipsPerPixelWithoutBox;
  PlaceTurned(cr, p.x, p.y, object.angle, width, height);
  Surface mask;
  if (picture.black_and_white) {
    mask = MaskOf(picture.width, picture.height, Halftone(picture));
    cairo_scale(cr, width / pixel_width, height / pixel_height);
  } else {
    const uint32_t dots_wide = std::min(DevicePixels(cr, width, 0), kLargestSide);
    const uint32_t dots_high = std::min(DevicePixels(cr, 0, height), kLargestSide);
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
