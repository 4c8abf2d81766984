/*
 * Turns the bytes of a picture file into the packed dots of a receipt image, along two routes. An
 * unscaled 1-bit BMP is copied row by row with its bits inverted. A picture that is scaled, or of
 * another kind, is decoded to grey, resized if a printable width is given, halftoned and packed.
 * Both routes check the sides and the raster size before they write to the caller's raster.
 */
#include "periphsvc/bitmap_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"
#include "foundation/halftone.h"
#include "periphsvc/escpos_format.h"

namespace {

constexpr std::int64_t kLargestSide = 0xFFFF;
constexpr std::size_t kLargestRaster = kSharedPrintBufferSize - escpos::kImageHeaderSize;

}  // namespace

ResultCode LoadBitmapRaster(std::string_view file, Raster* raster) {
  BmpLayout bmp;
  if (!ReadBmpLayout(file, &bmp) || bmp.bits_per_pixel != 1) return kBadBitmap;
  if (bmp.width > kLargestSide || bmp.height > kLargestSide) return kBadBitmap;
  const std::size_t bytes_per_row = bmp.row_bytes();
  if (std::uint64_t{bytes_per_row} * bmp.height > kLargestRaster) return kBadBitmap;
  raster->width = static_cast<std::uint16_t>(bmp.width);
  raster->height = static_cast<std::uint16_t>(bmp.height);
  raster->bits.assign(bytes_per_row * bmp.height, '\0');
  for (std::uint32_t y = 0; y < bmp.height; ++y) {
    const std::string_view source = bmp.TopRow(y);
    char* target = raster->bits.data() + y * bytes_per_row;
    for (std::size_t j = 0; j < bytes_per_row; ++j) target[j] = static_cast<char>(~source[j]);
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
        // Dot x = 10 sets bit 0x20 of the row's byte 1, as the leftmost dot is the highest bit.
        raster->bits[y * bytes_per_row + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
  }
}

// Testing the sides first keeps the 64-bit product small; 576 x 100 dots take 72 bytes a row,
// 7,200 in all.
bool Fits(std::uint64_t width, std::uint64_t height) {
  return width <= kLargestSide && height <= kLargestSide &&
         (width + 7) / 8 * height <= kLargestRaster;
}

ResultCode Scale(std::uint16_t printable_width, std::int32_t percent, GreyPicture* picture) {
  const std::uint32_t share = static_cast<std::uint32_t>(percent) % 65536;
  // Both factors are below 65,536, so the product fits 32 bits. Of 576 printable dots, 50 percent
  // gives 288; 150 percent gives 864, which the next line cuts to 576.
  std::uint16_t new_width = static_cast<std::uint16_t>(printable_width * share / 100);
  new_width = std::min(new_width, printable_width);  // never wider than the paper
  const double ratio = static_cast<double>(new_width) / picture->width;
  // Keeps the proportions; a 300 x 101 picture brought to 288 dots has ratio 0.96 and, with the
  // fraction dropped, 96 rows.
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
    // Scale checks the size it produces; without scaling it must be checked here, before Pack
    // narrows the sides to 16 bits.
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
  // Pack sets the sides before it allocates the bits, so the raster is meaningful only on
  // kSuccess.
  try {
    return DecodeAndScale(file, printable_width, percent, raster);
  } catch (const std::bad_alloc&) {
    return periphsvc::kNoMemory;
  }
}
