// Files made by a name in a folder that others may write: the name may be a planted link,
// so it is removed and the file made afresh, never opened through whatever the name holds.
#pragma once

#include <string>

#include "foundation/result_code.h"

/// Removes `path` (a missing one is fine), then creates it for writing with O_EXCL and
/// O_NOFOLLOW, mode 0644 (others may read it). On success `*fd` is the new file, which the
/// caller closes. Failure: 0x10000 + errno.
[[nodiscard]] ResultCode CreateFreshFile(const std::string& path, int* fd);

/// Copies `from` (a link there is not followed) into `to`, made by CreateFreshFile. A copy
/// that fails (a full file system) removes what it wrote. Failure: 0x10000 + errno.
[[nodiscard]] ResultCode CopyToFreshFile(const std::string& from, const std::string& to);
