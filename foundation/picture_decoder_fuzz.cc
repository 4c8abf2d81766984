// libFuzzer target: any bytes through the BMP and PNG decoders and the halftone; every
// picture DecodePicture reads lies within the size LargestPictureFile allows its head.
#include <cstdint>
#include <string_view>

#include "foundation/grey_picture.h"
#include "foundation/halftone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  GreyPicture picture;
  // Both decoders see every input, not only the ones with their signature.
  for (auto decode : {DecodeBmp, DecodePng, DecodePicture}) {
    if (!decode(bytes, &picture)) continue;
    if (picture.grey.size() != static_cast<std::size_t>(picture.width) * picture.height)
      __builtin_trap();
    if (Halftone(picture).size() != picture.grey.size()) __builtin_trap();
  }
  const std::string_view head = bytes.substr(0, kPictureHeadSize);
  if (size > head.size() && size > LargestPictureFile(head) && DecodePicture(bytes, &picture))
    __builtin_trap();
  return 0;
}
