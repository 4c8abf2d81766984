// Whole-file reader for templates, bitmaps and profiles.
#pragma once

#include <string>

#include "foundation/result_code.h"

/// Reads the whole file at `path` into `out` (out->c_str() is the NUL-terminated text).
/// Returns 0, the system's error when open or read fails (os_error::IsFileNotFound for a
/// missing file; on Linux 0x10000 + EISDIR for a folder), os_error::kInvalidArgument for
/// anything that is neither a file nor a folder (a FIFO, a device, a socket, a pipe: it is
/// refused before anything is read from it), or os_error::kNoMemory when the memory cannot be
/// had (each service answers that with its own code). Never blocks on opening.
[[nodiscard]] ResultCode ReadTextFile(const std::string& path, std::string* out);
