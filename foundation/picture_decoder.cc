#include <string_view>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"

namespace {
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);
}  // namespace

bool DecodePicture(std::string_view bytes, GreyPicture* picture) {
  if (bytes.starts_with(kBmpSignature)) return DecodeBmp(bytes, picture);
  if (bytes.starts_with(kPngSignature)) return DecodePng(bytes, picture);
  return false;
}
