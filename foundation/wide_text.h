// The Windows backends' one conversion between the services' UTF-8 texts and the system's
// UTF-16 (the wide calls), and the one way a path from a request becomes a file path.
// Windows only: Linux passes UTF-8 bytes to the system as they are.
#pragma once

#include <string>
#include <string_view>

#include "foundation/result_code.h"

/// `utf8` in UTF-16. Bytes that are not UTF-8 fail with 0x10000 + ERROR_NO_UNICODE_TRANSLATION
/// before any call could take a different name for them.
[[nodiscard]] ResultCode WideFromUtf8(std::string_view utf8, std::wstring* wide);

/// `wide` in UTF-8, always valid: a lone surrogate (which no name should hold) becomes U+FFFD.
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);

/// The full `\\?\` path of a file or folder named by `utf8_path` (absolute, rooted, relative
/// to the current folder, with `\` or `/`), so that the system takes every name literally: a
/// name Windows reserves for a device (CON, NUL, COM1, LPT1.txt) is the file of that name,
/// trailing dots and spaces stay, and the length may exceed MAX_PATH. "." and ".." steps and
/// doubled separators are resolved here, as the system would. A path already in `\\?\` form
/// is taken as written (its `/` read as `\`). A device path (`\\.\COM1`) is refused with
/// os_error::kInvalidArgument; bytes that are not UTF-8 as WideFromUtf8 refuses them.
[[nodiscard]] ResultCode FilePathFromUtf8(std::string_view utf8_path, std::wstring* path);
