// PNG to grey on both platforms: the size in the IHDR chunk is checked first, so a small
// hostile file cannot make the platform's decoder allocate a huge bitmap; the decoded pixels
// are then composited on white, so a PNG gives the same grey levels everywhere.
#include <optional>

#include "foundation/grey_picture.h"
#include "foundation/png_pixels.h"

bool DecodePng(std::string_view b, GreyPicture* picture) {
  const std::optional<PngSize> size = ReadPngHeader(b);
  if (!size) return false;
  std::vector<std::uint32_t> argb;
  if (!DecodePngPixels(b, *size, &argb)) return false;
  picture->width = size->width;
  picture->height = size->height;
  picture->mono_bmp_rows = false;
  picture->black_and_white = true;
  picture->grey.resize(argb.size());
  for (std::size_t i = 0; i < argb.size(); ++i) {
    // Premultiplied: the colour over white adds the white the alpha lets through.
    const std::uint32_t p = argb[i];
    const std::uint32_t lift = 255 - (p >> 24);
    const std::uint8_t g =
        Luminance(((p >> 16) & 0xFF) + lift, ((p >> 8) & 0xFF) + lift, (p & 0xFF) + lift);
    picture->grey[i] = g;
    if (g != 0 && g != 255) picture->black_and_white = false;
  }
  return true;
}
