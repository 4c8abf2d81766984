#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"
#include "foundation/png_header.h"

namespace {

// The widest pixel: 16-bit red, green, blue and alpha.
constexpr std::uint64_t kPngLargestPixelBytes = 8;

// Its filtered rows: a filter byte before each row, and Adam7's passes add fewer than one
// more per row and 7 in all.
std::uint64_t PngRowBytes(std::string_view head) {
  const std::optional<PngSize> size = ReadPngHeader(head);
  if (!size) return 0;
  return std::uint64_t{size->height} * (std::uint64_t{size->width} * kPngLargestPixelBytes + 2) + 7;
}

}  // namespace

std::uint64_t LargestPictureFile(std::string_view head) {
  if (head.starts_with(kBmpSignature)) {
    const std::uint64_t pixels = BmpPixelBytes(head);
    return pixels == 0 ? 0 : pixels + kPictureOtherBytes;
  }
  if (head.starts_with(kPngSignature)) {
    const std::uint64_t rows = PngRowBytes(head);
    return rows == 0 ? 0 : 2 * rows + kPictureOtherBytes;
  }
  return 0;
}

bool DecodePicture(std::string_view bytes, GreyPicture* picture) {
  if (bytes.starts_with(kBmpSignature)) return DecodeBmp(bytes, picture);
  if (bytes.starts_with(kPngSignature)) return DecodePng(bytes, picture);
  return false;
}
