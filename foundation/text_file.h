// Whole-file reader for templates, bitmaps and profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/result_code.h"

/// Bytes of a file a FileHeadCheck sees (all of them when the file is shorter).
inline constexpr std::size_t kFileHeadSize = 64;
/// Judges a file by its first bytes and its size before the rest is read: kSuccess to read
/// on, or the result to return instead.
using FileHeadCheck = std::function<ResultCode(std::string_view head, std::uint64_t size)>;

/// Reads the whole file at `path` into `out` (out->c_str() is the NUL-terminated text).
/// Returns 0, the system's error when open or read fails (os_error::IsFileNotFound for a
/// missing file; on Linux 0x10000 + EISDIR for a folder), os_error::kInvalidArgument for
/// anything that is neither a file nor a folder (a FIFO, a device, a socket, a pipe: it is
/// refused before anything is read from it), or os_error::kNoMemory when the memory cannot be
/// had (each service answers that with its own code). Never blocks on opening. With `check`, the
/// file's first bytes are read and checked before memory for the whole file is taken; a refusal
/// leaves `out` empty.
[[nodiscard]] ResultCode ReadTextFile(const std::string& path, std::string* out,
                                      const FileHeadCheck& check = {});
