/*
 * Builds BMP and PNG files as byte strings from small pixel grids. EncodeBmp and DotsBmp share
 * Encode, which turns pixels into palette indexes or colour bytes, while MakeMonoBmp takes row
 * bytes that are already packed. All three end in WriteBmp, which joins the parts without checking
 * that they agree. PNGs go through a cairo surface instead.
 */
#include "tests/picture_files.h"

#include <cairo.h>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kV4HeaderSize = 108;   // BITMAPV4HEADER
constexpr std::uint32_t kBitFields = 3;

// Appends the low `bytes` bytes of `v`, least significant first, as BMP stores numbers: 40 in four
// bytes is 28 00 00 00. A negative height cast to unsigned keeps its two's complement form, so -4
// becomes FC FF FF FF.
void Le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bytes in a stored row, rounded up to a multiple of four: 16 pixels at 1 bit take 4 bytes, and 3
// pixels at 24 bits take 12, not 9.
std::uint32_t Stride(std::uint32_t width, int bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

// Needs at least one row, and rows of equal length: the width comes from the first, and the
// encoders find a pixel at y * width + x.
TestPixels TestPixels::FromRows(const std::vector<std::string>& rows) {
  TestPixels p;
  p.width = static_cast<std::uint32_t>(rows[0].size());
  p.height = static_cast<std::uint32_t>(rows.size());
  for (const std::string& row : rows) {
    for (char c : row) {
      // Letters step by 10, so 'a' is 0, 'k' 100 and 'z' 250. Other characters have no check.
      const std::uint32_t g = c == '1'   ? 0
                              : c == '0' ? 255
                                         : static_cast<std::uint32_t>(c - 'a') * 10;
      p.argb.push_back(0xFF000000 | g << 16 | g << 8 | g);
    }
  }
  return p;
}

TestPixels StripedMonoPixels() {
  return TestPixels::FromRows(
      {"1111000011110000", "0000111100001111", "1100110011001100", "0011001100110011"});
}

TestPixels GreyRampPixels() {
  return TestPixels::FromRows(
      {"1aceg0ikmoqsuwy0", "0ywusqomkigeca10", "kkkkkkkkkkkkkkkk", "fpfpfpfpfpfpfpfp"});
}

std::string WriteBmp(const BmpFields& bmp) {
  const std::uint32_t info = kInfoHeaderSize + static_cast<std::uint32_t>(bmp.header_tail.size());
  // For a plain 1-bit file the default is 14 + 40 + 8 = 62. A given offset changes only this
  // header field; the rows still follow the palette directly.
  const std::uint32_t offset = bmp.pixel_offset.value_or(
      kFileHeaderSize + info + static_cast<std::uint32_t>(bmp.palette.size()));
  std::string f = "BM";
  Le(f, kFileHeaderSize + info + static_cast<std::uint32_t>(bmp.palette.size() + bmp.rows.size()),
     4);
  Le(f, 0, 4);
  Le(f, offset, 4);
  Le(f, info, 4);
  Le(f, static_cast<std::uint32_t>(bmp.width), 4);
  Le(f, static_cast<std::uint32_t>(bmp.height), 4);
  Le(f, 1, 2);  // planes
  Le(f, bmp.bits_per_pixel, 2);
  Le(f, bmp.compression, 4);
  for (int i = 0; i < 5; ++i) Le(f, 0, 4);  // image size, resolution, colours used, important
  return f + bmp.header_tail + bmp.palette + bmp.rows;
}

namespace {

std::string Encode(const TestPixels& p, int bits, bool top_down, BmpKind kind, bool padding_set) {
  // `kind` matters only at 32 bits; at other depths it is ignored.
  const bool v4 = bits == 32 && kind == BmpKind::kBitFieldsWithAlpha;
  BmpFields bmp;
  bmp.width = static_cast<std::int32_t>(p.width);
  bmp.height = static_cast<std::int32_t>(p.height);
  if (top_down) bmp.height = -bmp.height;
  bmp.bits_per_pixel = static_cast<std::uint16_t>(bits);
  bmp.compression = v4 ? kBitFields : 0;
  if (v4) {
    // The masks go in the order red, green, blue, alpha.
    for (std::uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
      Le(bmp.header_tail, m, 4);
    }
    // Pads the tail to 68 bytes (16 of masks, 52 of zeros), so that WriteBmp states a header size
    // of 108, by which readers recognise the longer header.
    bmp.header_tail.append(kV4HeaderSize - kInfoHeaderSize - bmp.header_tail.size(), '\0');
  }
  const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
  // The distance between greys: 255 at 1 bit, 17 at 4 bits, 1 at 8 bits. The multiplication below
  // copies each level into blue, green and red and leaves the fourth byte 0.
  const std::uint32_t step = colours > 1 ? 255 / (colours - 1) : 0;
  for (std::uint32_t i = 0; i < colours; ++i) Le(bmp.palette, i * step * 0x010101, 4);
  const std::uint32_t stride = Stride(p.width, bits);
  for (std::uint32_t r = 0; r < p.height; ++r) {
    const std::uint32_t y = top_down ? r : p.height - 1 - r;
    std::string row(stride, '\0');
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.argb[y * p.width + x];
      const std::uint32_t grey = c & 0xFF;  // palette pictures are grey
      if (bits <= 8) {
        // Rounds to the nearest entry: at 4 bits, grey 100 gives (100 + 8) / 17 = 6, which is
        // level 102.
        const std::uint32_t index = (grey + step / 2) / step;
        const std::uint32_t at = x * bits;
        // The leftmost pixel takes the highest bits: at 1 bit, x = 10 goes to byte 1, shifted left
        // by 5. The OR relies on the row starting as zeros.
        row[at / 8] = static_cast<char>(row[at / 8] | index << (8 - bits - at % 8));
      } else {
        for (int i = 0; i < bits / 8; ++i) {
          // Taking 0xAARRGGBB from its low byte up gives the stored order blue, green, red, alpha.
          row[x * (bits / 8) + i] = static_cast<char>(i == 3 && !v4 ? 0 : (c >> (8 * i)) & 0xFF);
        }
      }
    }
    if (padding_set && bits <= 8) {
      // Starts at the first bit after the last pixel: a 10-pixel 1-bit row has bits 10 to 31 set.
      for (std::uint32_t at = p.width * bits; at < stride * 8; ++at) {
        row[at / 8] = static_cast<char>(row[at / 8] | 0x80 >> (at % 8));
      }
    }
    bmp.rows += row;
  }
  return WriteBmp(bmp);
}

}  // namespace

std::string EncodeBmp(const TestPixels& p, int bits, bool top_down, BmpKind kind) {
  return Encode(p, bits, top_down, kind, false);
}

std::string DotsBmp(const std::vector<std::string>& rows, bool top_down) {
  return Encode(TestPixels::FromRows(rows), 1, top_down, BmpKind::kRgb, true);
}

std::string MakeMonoBmp(std::int32_t width, std::int32_t height,
                        const std::vector<std::string>& top_rows, std::uint16_t bits_per_pixel) {
  BmpFields bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bits_per_pixel = bits_per_pixel;
  // Black is entry 0, so missing rows and bytes come out black.
  Le(bmp.palette, 0x00000000, 4);  // black
  Le(bmp.palette, 0x00FFFFFF, 4);  // white
  const std::uint32_t stride = Stride(static_cast<std::uint32_t>(width), 1);
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  // Testing before the decrement lets the unsigned index reach row 0 and stop without wrapping.
  for (std::size_t i = rows; i-- > 0;) {
    std::string row = i < top_rows.size() ? top_rows[i] : std::string();
    row.resize(stride, '\0');
    bmp.rows += row;
  }
  return WriteBmp(bmp);
}

std::string EncodePng(const TestPixels& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p.width),
                                                  static_cast<int>(p.height));
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call
  // afterwards.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.argb[y * p.width + x];
      const std::uint32_t a = c >> 24;
      // Cairo's ARGB32 holds premultiplied colour: 200 at alpha 128 is stored as 100. Opaque
      // pixels stay unchanged.
      auto pre = [&](int shift) { return ((c >> shift) & 0xFF) * a / 255 << shift; };
      row[x] = a << 24 | pre(16) | pre(8) | pre(0);
    }
  }
  cairo_surface_mark_dirty(s);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* bytes, unsigned int length) {
        // Cairo may deliver the file in several pieces, so each is appended.
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}
