#include "periphsvc/bitmap_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/grey_picture.h"
#include "foundation/halftone.h"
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
  if (ReadLe16(file, kBitsPerPixelAt) != 1 || ReadLe32(file, kCompressionAt) != 0)
    return kBadBitmap;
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

namespace {

// Packs dots (1 = printed) into rows on byte boundaries, padding bits not printed.
void Pack(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& dots,
          Raster* raster) {
  const std::size_t bytes_per_row = (static_cast<std::size_t>(width) + 7) / 8;
  raster->width = static_cast<std::uint16_t>(width);
  raster->height = static_cast<std::uint16_t>(height);
  raster->bits.assign(bytes_per_row * height, '\0');
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (dots[static_cast<std::size_t>(y) * width + x]) {
        raster->bits[y * bytes_per_row + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
  }
}

bool Fits(std::uint64_t width, std::uint64_t height) {
  return width <= kLargestSide && height <= kLargestSide &&
         (width + 7) / 8 * height <= kLargestRaster;
}

ResultCode Scale(std::uint16_t printable_width, std::int32_t percent, GreyPicture* picture) {
  const std::uint32_t share = static_cast<std::uint32_t>(percent) % 65536;
  std::uint16_t new_width = static_cast<std::uint16_t>(printable_width * share / 100);
  new_width = std::min(new_width, printable_width);  // never wider than the paper
  const double ratio = static_cast<double>(new_width) / picture->width;
  const double scaled_height = picture->height * ratio;
  if (scaled_height > kLargestSide || !Fits(new_width, static_cast<std::uint64_t>(scaled_height))) {
    return kBadBitmap;
  }
  *picture = ScaleNearest(*picture, new_width, static_cast<std::uint32_t>(scaled_height), ratio);
  return kSuccess;
}

ResultCode DecodeAndScale(std::string_view file, std::uint16_t printable_width,
                          std::int32_t percent, Raster* raster) {
  GreyPicture picture;
  if (!DecodePicture(file, &picture) || picture.width > kLargestSide ||
      picture.height > kLargestSide) {
    return kBadBitmap;
  }
  if (printable_width == 0) {
    if (picture.mono_bmp_rows) return LoadBitmapRaster(file, raster);
    if (!Fits(picture.width, picture.height)) return kBadBitmap;
  } else if (ResultCode rc = Scale(printable_width, percent, &picture); rc != kSuccess) {
    return rc;
  }
  Pack(picture.width, picture.height, Halftone(picture), raster);
  return kSuccess;
}

}  // namespace

ResultCode LoadPictureRaster(std::string_view file, std::uint16_t printable_width,
                             std::int32_t percent, Raster* raster) {
  try {
    return DecodeAndScale(file, printable_width, percent, raster);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}
