// Receipt images: a BMP or PNG file's bytes to a packed raster, scaled by nearest neighbour
// to a share of the printable width. Pure: bytes in, raster out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "periphsvc/result_codes.h"

inline constexpr ResultCode kBadBitmap = 8;  // "Cannot open bitmap file."
/// Header and raster of one image must fit the shared print buffer.
inline constexpr std::size_t kSharedPrintBufferSize = 1024 * 1024;

/// Packed 1 bit per dot, rows top to bottom, each row on a byte boundary, most significant
/// bit leftmost, 1 = dot printed.
struct Raster {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::string bits;

  std::size_t BytesPerRow() const { return (static_cast<std::size_t>(width) + 7) / 8; }
};

/// Reads a 1-bit BMP (bottom-up, or top-down with a negative height; bmp_layout.h) and
/// inverts it, so that palette entry 0 (black) prints. Files that are not such a BMP,
/// that are shorter than their header claims, that are 0 or more than 65,535 dots in either
/// direction, or whose raster would not fit the shared print buffer give kBadBitmap.
[[nodiscard]] ResultCode LoadBitmapRaster(std::string_view file, Raster* raster);

/// Any picture DecodePicture reads (grey_picture.h), scaled to `percent` (modulo 65,536) of
/// `printable_width` and never wider than the paper, or not scaled when `printable_width` is
/// 0; grey levels are dithered after scaling. An unscaled 1-bit BMP is LoadBitmapRaster's
/// raster, bit for bit. kBadBitmap for files it cannot read and for rasters that would not
/// fit the shared print buffer; periphsvc::kNoMemory when the pixels cannot be held.
[[nodiscard]] ResultCode LoadPictureRaster(std::string_view file, std::uint16_t printable_width,
                                           std::int32_t percent, Raster* raster);
