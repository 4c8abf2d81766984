// Pictures encoded in memory for the decoder, receipt and label tests: one picture, many
// file formats.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

/// Pixels top row first as 0xAARRGGBB, not premultiplied.
struct TestPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> argb;

  /// Grey rows from characters: '1' black, '0' white, 'a'..'z' grey levels (a dark).
  static TestPixels FromRows(const std::vector<std::string>& rows) {
    TestPixels p;
    p.width = static_cast<std::uint32_t>(rows[0].size());
    p.height = static_cast<std::uint32_t>(rows.size());
    for (const std::string& row : rows) {
      for (char c : row) {
        const std::uint32_t g = c == '1'   ? 0
                                : c == '0' ? 255
                                           : static_cast<std::uint32_t>(c - 'a') * 10;
        p.argb.push_back(0xFF000000 | g << 16 | g << 8 | g);
      }
    }
    return p;
  }
};

enum class BmpKind { kRgb, kBitFieldsWithAlpha };

namespace test_pictures_detail {
inline void Le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace test_pictures_detail

/// A BMP of `bits` per pixel. Palettes: 1 bit black and white, 4 and 8 bits the grey ramp
/// (pixels take the nearest grey). 32 bits: BGRX with X 0, or with kBitFieldsWithAlpha a
/// BITMAPV4HEADER with masks and alpha.
inline std::string EncodeBmp(const TestPixels& p, int bits, bool top_down = false,
                             BmpKind kind = BmpKind::kRgb) {
  using test_pictures_detail::Le;
  const bool v4 = bits == 32 && kind == BmpKind::kBitFieldsWithAlpha;
  const std::uint32_t info = v4 ? 108 : 40;
  const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const std::uint32_t offset = 14 + info + colours * 4;
  const std::uint32_t stride = (p.width * bits + 31) / 32 * 4;
  std::string f = "BM";
  Le(f, offset + stride * p.height, 4);
  Le(f, 0, 4);
  Le(f, offset, 4);
  Le(f, info, 4);
  Le(f, p.width, 4);
  Le(f, top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(p.height)) : p.height, 4);
  Le(f, 1, 2);
  Le(f, static_cast<std::uint32_t>(bits), 2);
  Le(f, v4 ? 3 : 0, 4);
  for (int i = 0; i < 5; ++i) Le(f, 0, 4);
  if (v4) {
    for (std::uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Le(f, m, 4);
    f.append(info - 56, '\0');
  }
  const std::uint32_t step = colours > 1 ? 255 / (colours - 1) : 0;
  for (std::uint32_t i = 0; i < colours; ++i) Le(f, i * step * 0x010101, 4);
  for (std::uint32_t r = 0; r < p.height; ++r) {
    const std::uint32_t y = top_down ? r : p.height - 1 - r;
    std::string row(stride, '\0');
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.argb[y * p.width + x];
      const std::uint32_t grey = c & 0xFF;  // palette pictures are grey
      if (bits <= 8) {
        const std::uint32_t index = (grey + step / 2) / step;
        const std::uint32_t at = x * bits;
        row[at / 8] = static_cast<char>(row[at / 8] | index << (8 - bits - at % 8));
      } else {
        for (int i = 0; i < bits / 8; ++i) {
          row[x * (bits / 8) + i] = static_cast<char>(i == 3 && !v4 ? 0 : (c >> (8 * i)) & 0xFF);
        }
      }
    }
    f += row;
  }
  return f;
}

/// A PNG written by cairo (colour with alpha).
inline std::string EncodePng(const TestPixels& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p.width),
                                                  static_cast<int>(p.height));
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.argb[y * p.width + x];
      const std::uint32_t a = c >> 24;
      auto pre = [&](int shift) { return ((c >> shift) & 0xFF) * a / 255 << shift; };
      row[x] = a << 24 | pre(16) | pre(8) | pre(0);
    }
  }
  cairo_surface_mark_dirty(s);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* bytes, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}
