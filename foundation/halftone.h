// The printer's dots of a grey picture: exact threshold for black-and-white pictures,
// error diffusion for everything with grey levels.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/grey_picture.h"

/// One byte per pixel, rows top first: 1 where the head prints a dot. Black-and-white
/// pictures print exactly their black pixels; others are dithered (Floyd-Steinberg).
[[nodiscard]] std::vector<std::uint8_t> Halftone(const GreyPicture& picture);

/// `picture` sampled at the given source columns and rows: target (x, y) takes source
/// (columns[x], rows[y]); every entry must be inside the picture.
[[nodiscard]] GreyPicture SampledAt(const GreyPicture& picture,
                                    const std::vector<std::uint32_t>& columns,
                                    const std::vector<std::uint32_t>& rows);

/// `picture` resampled to `width` x `height` by nearest neighbour: target (x, y) takes source
/// (min(round(x / ratio), w - 1), min(round(y / ratio), h - 1)) with one `ratio` for both axes.
[[nodiscard]] GreyPicture ScaleNearest(const GreyPicture& picture, std::uint32_t width,
                                       std::uint32_t height, double ratio);
