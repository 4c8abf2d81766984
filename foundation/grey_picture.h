// Pictures for receipts and labels decoded from bytes in memory (BMP and PNG) to grey levels
// on white. Opening and reading the file is the caller's business; nothing here touches a
// file. The printer's dots come from Halftone (halftone.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

/// A decoded picture: transparency composited on white, colour turned to luminance.
struct GreyPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> grey;  // rows top first; 0 = black, 255 = white
  /// Every pixel is 0 or 255: printed by threshold, exactly.
  bool black_and_white = true;
  /// A 1-bit BMP whose palette entry 0 is the dark one (or that has no usable palette): its
  /// stored rows are already the printer's dots, bit for bit, padding bits included.
  bool mono_bmp_rows = false;

  [[nodiscard]] std::uint8_t At(std::uint32_t x, std::uint32_t y) const {
    return grey[static_cast<std::size_t>(y) * width + x];
  }
};

/// Pictures larger than this many pixels are refused before any pixel is decoded.
inline constexpr std::uint64_t kLargestPicturePixels = std::uint64_t{1} << 25;

/// BMP (1, 4, 8, 16, 24 or 32 bits per pixel; bottom-up or top-down; uncompressed or with
/// bit-field masks; BITMAPINFOHEADER or a later one) or PNG (any colour type cairo reads).
/// False for anything else, for truncated or contradictory headers, and for pictures past
/// kLargestPicturePixels; no byte outside `bytes` is read.
[[nodiscard]] bool DecodePicture(std::string_view bytes, GreyPicture* picture);

/// Room a picture file may hold besides its pixels: headers, palette, masks, colour profiles
/// and text chunks.
inline constexpr std::uint64_t kPictureOtherBytes = std::uint64_t{4} << 20;

/// The first bytes of a file LargestPictureFile judges it by.
inline constexpr std::size_t kPictureHeadSize = 64;

/// The largest file DecodePicture would read whose first bytes are `head` (its first
/// kPictureHeadSize bytes, or the whole file): a BMP's headers and rows as its header states them,
/// a PNG's pixels as its IHDR states them at 16 bits per channel with alpha, stored without
/// compression (deflate's worst case adds 5 bytes in 65,535) in IDAT chunks of 12 bytes or
/// more, each at most doubled by its framing; each plus kPictureOtherBytes. 0 for a head
/// DecodePicture refuses whatever follows it (no known signature, a size of 0 or past
/// kLargestPicturePixels), so a file can be judged before it is read whole.
[[nodiscard]] std::uint64_t LargestPictureFile(std::string_view head);

/// The two decoders DecodePicture chooses between by the file's signature.
[[nodiscard]] bool DecodeBmp(std::string_view bytes, GreyPicture* picture);
[[nodiscard]] bool DecodePng(std::string_view bytes, GreyPicture* picture);

/// Luminance of an sRGB colour (ITU-R BT.601 weights), exact at black and white.
[[nodiscard]] inline std::uint8_t Luminance(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

/// `grey` seen through `alpha` (0 = transparent) on white paper.
[[nodiscard]] inline std::uint8_t OnWhite(std::uint32_t grey, std::uint32_t alpha) {
  return static_cast<std::uint8_t>((grey * alpha + 255 * (255 - alpha) + 127) / 255);
}
