// The part of ReadTextFile that is the same on every platform: sizing the text and reading
// it in pieces. text_file_posix.cc and text_file_windows.cc open the file and read one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "foundation/result_code.h"
#include "foundation/text_file.h"

/// Reads into `into`: kSuccess with the count in *got (0 at the end), or the failure.
using ReadPiece = std::function<ResultCode(std::span<char> into, std::size_t* got)>;

/// Fills `out` with a file of `size` bytes through `read_piece`; a file that shrank while
/// read ends where it ends. os_error::kNoMemory when the memory cannot be had. With `check`, its
/// first kFileHeadSize bytes are read and checked first, and a refusal is returned as it is.
[[nodiscard]] ResultCode ReadWhole(std::uint64_t size, const ReadPiece& read_piece,
                                   std::string* out, const FileHeadCheck& check = {});
