// The picture a graphic object names, read and decoded the same way by every drawing
// backend, and the nearest-pixel resampling both use before dithering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/grey_picture.h"
#include "labelsvc/labels/labels_api.h"

namespace labels {

/// Pictures with a side longer than this draw nothing.
inline constexpr std::uint32_t kLargestPictureSide = 32768;

/// Reads and decodes the picture file at `path`. False when the file cannot be read or
/// decoded, when it is larger than its header's picture could take (a huge file named as a
/// picture is not read into memory), or when a side is longer than kLargestPictureSide.
[[nodiscard]] bool LoadPicture(const std::string& path, GreyPicture* picture);

struct TwipsSize {
  double width = 0;
  double height = 0;
};

/// The box a picture fills, unturned: the object's width and height, each of them that is
/// not given (0 or kUnboundedTwips and above) the picture's own pixels at 96 dpi.
[[nodiscard]] TwipsSize PictureBoxTwips(const LabelsRect& position, const GreyPicture& picture);

/// The source pixel (nearest, rounding down) of each of `count` pixels spread over
/// `source_count`.
[[nodiscard]] std::vector<std::uint32_t> NearestSources(std::uint32_t count,
                                                        std::uint32_t source_count);

/// `picture` sampled (nearest pixel) onto `width` x `height` pixels; both at least 1.
[[nodiscard]] GreyPicture Resampled(const GreyPicture& picture, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace labels
