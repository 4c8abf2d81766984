// Whole-file reader for templates, bitmaps and profiles.
#pragma once

#include <cerrno>
#include <string>

#include "foundation/result_code.h"

inline constexpr ResultCode kReadFileNoMemory = 201;
/// The error for a path naming something other than a file or folder (a FIFO, a device,
/// a socket): such a path is refused before anything is read from it.
inline constexpr int kNotRegularFileErrno = EINVAL;

/// Reads the whole file at `path` into `out` (out->c_str() is the NUL-terminated text).
/// Returns 0, 0x10000 + errno when open or read fails (0x10002 for a missing file,
/// 0x10000 + EISDIR for a folder, 0x10000 + kNotRegularFileErrno for any other file that is
/// not a regular file), or 201 when the memory cannot be had. Never blocks on opening.
[[nodiscard]] ResultCode ReadTextFile(const std::string& path, std::string* out);
