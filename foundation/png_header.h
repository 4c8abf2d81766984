// The first bytes of a PNG file: its signature and the IHDR chunk that must follow it, read
// alike by the size check before a picture file is read and by each platform's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/grey_picture.h"

inline constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);
inline constexpr std::size_t kPngHeaderBytes = 33;  // signature, length, type, 13 bytes, CRC

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// The size `head` (a file's first bytes) states for a PNG, or nullopt when it does not start
/// with a PNG signature and IHDR chunk, or the size is 0 or beyond kLargestPicturePixels.
inline std::optional<PngSize> ReadPngHeader(std::string_view head) {
  constexpr std::size_t kTypeAt = 12;
  constexpr std::size_t kWidthAt = 16;
  constexpr std::size_t kHeightAt = 20;
  if (head.size() < kPngHeaderBytes || !head.starts_with(kPngSignature) ||
      head.substr(kTypeAt, 4) != "IHDR") {
    return std::nullopt;
  }
  const auto be32 = [head](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const PngSize size{be32(kWidthAt), be32(kHeightAt)};
  if (size.width == 0 || size.height == 0 ||
      std::uint64_t{size.width} * size.height > kLargestPicturePixels) {
    return std::nullopt;
  }
  return size;
}
