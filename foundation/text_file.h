// Whole-file reader for templates, bitmaps and profiles.
#pragma once

#include <string>

#include "foundation/result_code.h"

inline constexpr ResultCode kReadFileNoMemory = 201;

/// Reads the whole file at `path` into `out` (out->c_str() is the NUL-terminated text).
/// Returns 0, 0x10000 + errno when open or read fails (0x10002 for a missing file), or 201
/// when the memory cannot be had.
[[nodiscard]] ResultCode ReadTextFile(const std::string& path, std::string* out);
