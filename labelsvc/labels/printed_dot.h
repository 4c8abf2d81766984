// Which pixels of a rendered label a black-and-white printer prints, the same for every way
// a label is printed.
#pragma once

#include <cstdint>

namespace labels {

/// Whether the 0x??RRGGBB pixel prints as a dot: darker than mid-grey (only antialiased text
/// edges are grey; bars, lines and pictures are whole dots).
inline bool IsPrintedDot(uint32_t pixel) {
  const uint32_t luma =
      (299 * ((pixel >> 16) & 0xFF) + 587 * ((pixel >> 8) & 0xFF) + 114 * (pixel & 0xFF)) / 1000;
  return luma < 128;
}

}  // namespace labels
