// Where a BMP file keeps its parts: the file header, a BITMAPINFOHEADER (or a later, longer
// one), an optional palette or bit-field masks, then the pixel rows, each padded to whole
// 4-byte words, bottom row first unless the height is negative. Read once here for the
// picture decoder and for the printers that send 1-bit rows as stored.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kBmpSignature = "BM";

/// The checked layout of a BMP held in memory. Its views point into the file, which must
/// outlive the layout.
struct BmpLayout {
  std::uint32_t width = 0;   // pixels
  std::uint32_t height = 0;  // pixels
  bool top_down = false;     // a negative height: rows stored top first
  int bits_per_pixel = 0;    // 1, 4, 8, 16, 24 or 32
  bool uncompressed = true;  // false: 16 or 32-bit pixels with masks given in the file
  std::uint32_t stride = 0;  // bytes of one stored row, padding included
  std::string_view pixels;   // every stored row, in the order stored
  std::string_view palette;  // 1, 4 and 8 bits: the entries that lie in the file
  // 16 and 32-bit pixels: the given masks, or the usual 5-5-5 and 8-8-8 ones. Alpha is 0
  // unless the header is long enough to hold an alpha mask.
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  std::uint32_t alpha_mask = 0;

  struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
  };

  /// Entries in `palette`.
  [[nodiscard]] std::uint32_t palette_size() const;
  /// Palette entry `index`. REQUIRES: index < palette_size().
  [[nodiscard]] Colour PaletteColour(std::uint32_t index) const;
  /// Bytes of one row that hold pixels: (width * bits_per_pixel + 7) / 8.
  [[nodiscard]] std::uint32_t row_bytes() const;
  /// Stored row `y` counted from the top (0 = top), all `stride` bytes as stored.
  /// REQUIRES: y < height.
  [[nodiscard]] std::string_view TopRow(std::uint32_t y) const;
};

/// Reads `file`'s headers into `layout`. False, with `layout` unspecified, for anything that
/// is not a BMP this system prints: no "BM" signature; an info header shorter than a
/// BITMAPINFOHEADER, longer than a BITMAPV5HEADER or past the end; a width that is not
/// positive; a height of 0 or INT32_MIN; more than kLargestPicturePixels pixels; bits per
/// pixel other than 1, 4, 8, 16, 24 or 32; compression other than none, or bit fields on 16
/// and 32-bit pixels; rows, palette or masks that do not lie inside the file.
[[nodiscard]] bool ReadBmpLayout(std::string_view file, BmpLayout* layout);

/// The most bytes a BMP starting with `head` (its first 34 bytes or more) holds that
/// ReadBmpLayout reads: its rows as the header states them, not counting headers, palette
/// or other data; 0 when the header's size, bits or compression already make it unreadable.
[[nodiscard]] std::uint64_t BmpPixelBytes(std::string_view head);
