// Draws a page of operations with cairo and pango, in horizontal strips so that a long
// receipt needs little memory, and writes it as a 1-bit grey PNG (black dots on white).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobview/draw_ops.h"

namespace jobview {

/// Grey pixels, 0 = black, 255 = white, row by row.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  [[nodiscard]] bool Black(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + x] < 128;
  }
};

/// The whole page in memory (for small pages and tests).
[[nodiscard]] GreyImage PaintPage(const Page& page);

/// Writes the page to `path` as a PNG; false with the reason in `error`.
[[nodiscard]] bool WritePagePng(const Page& page, const std::string& path, std::string* error);

}  // namespace jobview
