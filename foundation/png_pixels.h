// What each platform's PNG decoder (png_decoder_posix.cc, png_decoder_windows.cc) gives the
// shared one in png_decoder.cc: the pixels as premultiplied ARGB words, cairo's ARGB32.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/png_header.h"

/// Decodes `png`, whose header states `size`, into size.width * size.height words
/// 0xAARRGGBB, row after row, the colour premultiplied by alpha with cairo's rounding. False
/// when the platform cannot decode it or the pixels are not the size the header states.
[[nodiscard]] bool DecodePngPixels(std::string_view png, const PngSize& size,
                                   std::vector<std::uint32_t>* argb);
