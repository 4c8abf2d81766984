#include "periphsvc/bitmap_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/little_endian.h"
#include "periphsvc/escpos_format.h"

namespace {

// BMP layout: file header (14 bytes), then the info header.
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsPerPixelAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kMinimumHeaderSize = 34;
constexpr std::int64_t kLargestSide = 0xFFFF;
constexpr std::size_t kLargestRaster = kSharedPrintBufferSize - escpos::kImageHeaderSize;

}  // namespace

ResultCode LoadBitmapRaster(std::string_view file, Raster* raster) {
  if (file.size() < kMinimumHeaderSize || file.substr(0, 2) != "BM") return kBadBitmap;
  if (ReadLe16(file, kBitsPerPixelAt) != 1 || ReadLe32(file, kCompressionAt) != 0) return kBadBitmap;
  const std::int64_t width = static_cast<std::int32_t>(ReadLe32(file, kWidthAt));
  const std::int64_t signed_height = static_cast<std::int32_t>(ReadLe32(file, kHeightAt));
  const bool top_down = signed_height < 0;
  const std::int64_t height = top_down ? -signed_height : signed_height;
  if (width <= 0 || width > kLargestSide || height == 0 || height > kLargestSide) {
    return kBadBitmap;
  }
  const std::uint64_t bytes_per_row = (static_cast<std::uint64_t>(width) + 7) / 8;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t pixel_offset = ReadLe32(file, kPixelOffsetAt);
  if (pixel_offset > file.size() || stride * height > file.size() - pixel_offset) {
    return kBadBitmap;  // shorter than the header claims
  }
  if (bytes_per_row * height > kLargestRaster) return kBadBitmap;
  raster->width = static_cast<std::uint16_t>(width);
  raster->height = static_cast<std::uint16_t>(height);
  raster->bits.assign(bytes_per_row * height, '\0');
  for (std::int64_t i = 0; i < height; ++i) {
    const std::int64_t file_row = top_down ? i : height - 1 - i;
    const char* source = file.data() + pixel_offset + file_row * stride;
    char* target = raster->bits.data() + i * bytes_per_row;
    for (std::uint64_t j = 0; j < bytes_per_row; ++j) target[j] = static_cast<char>(~source[j]);
  }
  return kSuccess;
}

ResultCode ScaleRaster(std::uint16_t printable_width, std::int32_t percent, Raster* raster) {
  const std::uint32_t share = static_cast<std::uint32_t>(percent) % 65536;
  std::uint16_t new_width = static_cast<std::uint16_t>(printable_width * share / 100);
  new_width = std::min(new_width, printable_width);  // never wider than the paper
  const std::uint32_t w = raster->width;
  const std::uint32_t h = raster->height;
  const double ratio = static_cast<double>(new_width) / w;
  const double scaled_height = h * ratio;
  const std::size_t new_bytes_per_row = (static_cast<std::size_t>(new_width) + 7) / 8;
  if (scaled_height > kLargestSide ||
      new_bytes_per_row * static_cast<std::size_t>(scaled_height) > kLargestRaster) {
    return kBadBitmap;
  }
  const auto new_height = static_cast<std::uint16_t>(scaled_height);
  std::vector<std::uint8_t> dots;
  try {
    dots.resize(static_cast<std::size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  const std::size_t bytes_per_row = raster->BytesPerRow();
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto byte = static_cast<unsigned char>(raster->bits[y * bytes_per_row + x / 8]);
      dots[static_cast<std::size_t>(y) * w + x] = (byte >> (7 - x % 8)) & 1;
    }
  }
  std::string bits(new_bytes_per_row * new_height, '\0');
  for (std::uint32_t i = 0; i < new_height; ++i) {
    const std::uint32_t sy = std::min<std::uint32_t>(static_cast<std::uint32_t>(i / ratio + 0.5), h - 1);
    for (std::uint32_t j = 0; j < new_width; ++j) {
      const std::uint32_t sx =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(j / ratio + 0.5), w - 1);
      if (dots[static_cast<std::size_t>(sy) * w + sx]) {
        bits[i * new_bytes_per_row + j / 8] |= static_cast<char>(0x80 >> (j % 8));
      }
    }
  }
  raster->width = new_width;
  raster->height = new_height;
  raster->bits = std::move(bits);
  return kSuccess;
}
