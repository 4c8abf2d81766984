#include "labelsvc/labels/picture_source.h"

#include <cstdio>
#include <memory>

#include "foundation/halftone.h"
#include "labelsvc/labels/label_model.h"

namespace labels {
namespace {

constexpr std::size_t kReadChunk = 65536;
constexpr double kTwipsPerPixelWithoutBox = 15;  // 96 dpi

double GivenOr(std::int32_t given, double own) {
  return given > 0 && given < kUnboundedTwips ? given : own;
}

// Empty when the file cannot be read, or when it holds more than its first bytes say the
// picture could take: reading stops there, so a huge file costs one chunk past that size.
std::string ReadPictureBytes(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {};
  std::string bytes(kPictureHeadSize, '\0');
  bytes.resize(std::fread(bytes.data(), 1, kPictureHeadSize, file.get()));
  const std::uint64_t largest = LargestPictureFile(bytes);
  char chunk[kReadChunk];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.append(chunk, got);
    if (bytes.size() > largest) return {};
  }
  return bytes;
}

}  // namespace

bool LoadPicture(const std::string& path, GreyPicture* picture) {
  return DecodePicture(ReadPictureBytes(path), picture) && picture->width <= kLargestPictureSide &&
         picture->height <= kLargestPictureSide;
}

TwipsSize PictureBoxTwips(const LabelsRect& position, const GreyPicture& picture) {
  return {GivenOr(position.width, picture.width * kTwipsPerPixelWithoutBox),
          GivenOr(position.height, picture.height * kTwipsPerPixelWithoutBox)};
}

std::vector<std::uint32_t> NearestSources(std::uint32_t count, std::uint32_t source_count) {
  std::vector<std::uint32_t> at(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    at[i] = static_cast<std::uint32_t>(std::uint64_t{i} * source_count / count);
  }
  return at;
}

GreyPicture Resampled(const GreyPicture& picture, std::uint32_t width, std::uint32_t height) {
  return SampledAt(picture, NearestSources(width, picture.width),
                   NearestSources(height, picture.height));
}

}  // namespace labels
