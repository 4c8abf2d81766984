// Builds small BMP files for picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A 1-bit BMP of `width` x `height` whose printed rows (top first) start with the bytes of
/// `top_rows[i]`; rows are stored bottom-up and padded to 4 bytes as the format wants.
inline std::string MakeMonoBmp(std::int32_t width, std::int32_t height,
                               const std::vector<std::string>& top_rows,
                               std::uint16_t bits_per_pixel = 1) {
  auto le32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto le16 = [](std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  const std::uint32_t stride = ((static_cast<std::uint32_t>(width) + 31) / 32) * 4;
  const std::uint32_t offset = 14 + 40 + 8;  // headers and a two-entry palette
  std::string bmp = "BM";
  le32(bmp, offset + stride * static_cast<std::uint32_t>(height < 0 ? -height : height));
  le32(bmp, 0);
  le32(bmp, offset);
  le32(bmp, 40);
  le32(bmp, static_cast<std::uint32_t>(width));
  le32(bmp, static_cast<std::uint32_t>(height));
  le16(bmp, 1);
  le16(bmp, bits_per_pixel);
  for (int i = 0; i < 6; ++i) le32(bmp, 0);
  le32(bmp, 0x00000000);
  le32(bmp, 0x00FFFFFF);
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  for (std::size_t i = rows; i-- > 0;) {
    std::string row = i < top_rows.size() ? top_rows[i] : std::string();
    row.resize(stride, '\x00');
    bmp += row;
  }
  return bmp;
}
