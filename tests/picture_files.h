// Picture files made in memory for the decoder, receipt and label tests: one picture in many
// file formats, and BMP files with any header field, well-formed or hostile. WriteBmp is the
// only BMP writer of the tests; the other makers fill its fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Pixels top row first as 0xAARRGGBB, not premultiplied.
struct TestPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> argb;

  /// Grey rows from characters: '1' black, '0' white, 'a'..'z' grey levels (a dark).
  static TestPixels FromRows(const std::vector<std::string>& rows);
};

/// Two 16 x 4 pictures that show a decoder's threshold and dither: black and white stripes,
/// and grey ramps and levels. The PNG-against-BMP print tests use both.
TestPixels StripedMonoPixels();
TestPixels GreyRampPixels();

/// A BMP file's fields. WriteBmp writes them as given, so a test can state a broken file as
/// easily as a good one; the file size and (unless given) the pixel offset follow from the
/// parts.
struct BmpFields {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top first
  std::uint16_t bits_per_pixel = 1;
  std::uint32_t compression = 0;  // 0 none, 3 bit fields
  std::string header_tail;        // after the 40-byte info header: a longer header's rest
  std::string palette;            // 4 bytes an entry: blue, green, red, 0
  std::string rows;               // as stored, padding included
  std::optional<std::uint32_t> pixel_offset;  // default: right after the palette
};

/// "BM", the file header, a BITMAPINFOHEADER (plus `header_tail`), palette and rows.
std::string WriteBmp(const BmpFields& bmp);

enum class BmpKind { kRgb, kBitFieldsWithAlpha };

/// `p` as a BMP of `bits` per pixel. Palettes: 1 bit black and white, 4 and 8 bits the grey
/// ramp (pixels take the nearest grey). 32 bits: BGRX with X 0, or with kBitFieldsWithAlpha a
/// BITMAPV4HEADER with masks and alpha. Unused bits at the end of a row are clear.
std::string EncodeBmp(const TestPixels& p, int bits, bool top_down = false,
                      BmpKind kind = BmpKind::kRgb);

/// A 1-bit BMP from dot rows ('1' black, '0' white) as EncodeBmp makes it, but with the
/// unused bits at the end of each row set, as some writers leave them.
std::string DotsBmp(const std::vector<std::string>& rows, bool top_down = false);

/// A BMP of `width` x `height` with the black and white palette whose stored rows, top row
/// first, start with the bytes of `top_rows[i]` (missing rows and bytes are 0); the rows
/// are stored bottom first whatever the sign of `height`. `bits_per_pixel` is only what the
/// header says: the rows stay 1-bit.
std::string MakeMonoBmp(std::int32_t width, std::int32_t height,
                        const std::vector<std::string>& top_rows, std::uint16_t bits_per_pixel = 1);

/// A PNG written by cairo (colour with alpha).
std::string EncodePng(const TestPixels& p);
