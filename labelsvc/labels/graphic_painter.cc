// 1-bit BMP pictures: the palette says which index is dark (index 0 when it has none);
// dark pixels are painted black, scaled to the object's box without smoothing.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "labelsvc/labels/object_painter.h"

namespace labels {
namespace {

constexpr double kTwipsPerPixelWithoutBox = 15;  // 96 dpi

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
  if (!file) return bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// An A8 mask of the dark pixels, or null when the file is not a 1-bit BMP.
Surface LoadMask(const std::string& path) {
  const std::vector<unsigned char> bmp = ReadFile(path);
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return nullptr;
  const uint32_t data_offset = Le32(bmp, 10);
  const uint32_t header_size = Le32(bmp, 14);
  const int32_t width = static_cast<int32_t>(Le32(bmp, 18));
  const int32_t signed_height = static_cast<int32_t>(Le32(bmp, 22));
  const int bits = bmp[28] | (bmp[29] << 8);
  if (bits != 1 || width <= 0 || width > 32768 || signed_height == 0 ||
      signed_height < -32768 || signed_height > 32768) {
    return nullptr;
  }
  const bool bottom_up = signed_height > 0;
  const int height = bottom_up ? signed_height : -signed_height;
  const size_t stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  if (data_offset > bmp.size() || (bmp.size() - data_offset) / stride < static_cast<size_t>(height)) {
    return nullptr;
  }
  int dark_index = 0;
  const size_t palette = 14 + static_cast<size_t>(header_size);
  if (palette + 8 <= data_offset) {
    auto luma = [&](size_t at) { return bmp[at] + bmp[at + 1] + bmp[at + 2]; };
    dark_index = luma(palette) <= luma(palette + 4) ? 0 : 1;
  }

  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  cairo_surface_flush(mask.get());
  unsigned char* pixels = cairo_image_surface_get_data(mask.get());
  const int mask_stride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = &bmp[data_offset + stride * (bottom_up ? height - 1 - y : y)];
    for (int x = 0; x < width; ++x) {
      const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
      pixels[y * mask_stride + x] = bit == dark_index ? 0xFF : 0;
    }
  }
  cairo_surface_mark_dirty(mask.get());
  return mask;
}

}  // namespace

void PaintGraphic(cairo_t* cr, const LabelObject& object, const GraphicObject& graphic) {
  const Surface mask = LoadMask(graphic.path);
  if (!mask) return;
  const int pixel_width = cairo_image_surface_get_width(mask.get());
  const int pixel_height = cairo_image_surface_get_height(mask.get());
  const LabelsRect& p = object.position;
  const double width = p.width > 0 && p.width < kUnboundedTwips ? p.width : pixel_width * kTwipsPerPixelWithoutBox;
  const double height =
      p.height > 0 && p.height < kUnboundedTwips ? p.height : pixel_height * kTwipsPerPixelWithoutBox;
  PlaceTurned(cr, p.x, p.y, object.angle, width, height);
  cairo_scale(cr, width / pixel_width, height / pixel_height);
  SetColour(cr, 0);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace labels
