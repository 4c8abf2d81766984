// Reading a picture file for the decoder: judged by its header before it is read whole, so
// that a huge file named as a picture costs its first bytes, not its size in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/grey_picture.h"
#include "foundation/result_code.h"
#include "foundation/text_file.h"

static_assert(kFileHeadSize >= kPictureHeadSize);

/// ReadTextFile of `path`, except that a file longer than its first kFileHeadSize bytes
/// and larger than LargestPictureFile allows for them is refused with `refused` (what the
/// caller answers for a picture it cannot read) before the rest is read.
[[nodiscard]] inline ResultCode ReadPictureFile(const std::string& path, std::string* out,
                                                ResultCode refused) {
  return ReadTextFile(path, out, [refused](std::string_view head, std::uint64_t size) {
    return size <= head.size() || size <= LargestPictureFile(head) ? kSuccess : refused;
  });
}
