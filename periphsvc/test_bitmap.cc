/*
 * Builds a whole 1-bit BMP in a string: headers first, then the padded pixel rows.
 */
#include "periphsvc/test_bitmap.h"

#include <cstdint>

std::string MakeBmp(int width, int height, const std::vector<std::string>& rows) {
  // Rows are padded to four bytes: width 33 gives 64 / 32 * 4 = 8.
  const int stride = (width + 31) / 32 * 4;
  const int abs_height = height < 0 ? -height : height;
  std::string file(62 + stride * abs_height, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 62);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 1;
  for (int y = 0; y < abs_height; ++y) {
    const int file_row = height < 0 ? y : abs_height - 1 - y;
    char* row = file.data() + 62 + file_row * stride;
    for (int i = 0; i < stride; ++i) row[i] = static_cast<char>(0xFF);
    for (int x = 0; x < width; ++x) {
      // Clears the dot's bit, leftmost dot highest: x = 10 clears 0x20 in byte 1. `rows` must
      // cover the full width and height.
      if (rows[y][x] == '1') row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
    }
  }
  return file;
}
