#include <cstdint>
#include <string_view>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);
constexpr std::size_t kPngIhdrTypeAt = 12;
constexpr std::size_t kPngWidthAt = 16;
constexpr std::size_t kPngHeightAt = 20;
// The widest pixel: 16-bit red, green, blue and alpha.
constexpr std::uint64_t kPngLargestPixelBytes = 8;

std::uint32_t ReadBe32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Its filtered rows: a filter byte before each row, and Adam7's passes add fewer than one
// more per row and 7 in all.
std::uint64_t PngRowBytes(std::string_view head) {
  if (head.size() < kPngHeightAt + 4 || head.substr(kPngIhdrTypeAt, 4) != "IHDR") return 0;
  const std::uint64_t width = ReadBe32(head, kPngWidthAt);
  const std::uint64_t height = ReadBe32(head, kPngHeightAt);
  if (width == 0 || height == 0 || width * height > kLargestPicturePixels) return 0;
  return height * (width * kPngLargestPixelBytes + 2) + 7;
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
