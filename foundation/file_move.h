// Moving a finished file over the one it replaces, in one step, as each platform allows.
#pragma once

#include <string>

#include "foundation/result_code.h"

/// Moves the file `from` to `to` in the same folder, replacing a file already at `to`
/// (rename(2) on Linux; MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows, where a plain
/// rename refuses an existing target). A reader of `to` sees the old file or the new one,
/// never a part. Failure: the system's error; `from` then stays.
[[nodiscard]] ResultCode MoveFileReplacing(const std::string& from, const std::string& to);
