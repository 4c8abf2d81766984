// Where the database given in a request lives, checked before SQLite opens it: SQLite would
// open a device as readily as a file, and a serial port may never answer its reads.
#pragma once

#include <string>

#include "foundation/result_code.h"

/// The path SQLite is to open for `given`: on Windows its full `\\?\` form in UTF-8 (so a
/// name Windows reserves, such as COM1 or NUL, is the file of that name); on Linux `given`
/// itself. Something that exists there and is neither a file on a disk nor a folder (a
/// device, a pipe), or a Windows device path (`\\.\COM1`), is refused with
/// os_error::kInvalidArgument before anything is opened.
[[nodiscard]] ResultCode DatabaseFilePath(const std::string& given, std::string* path);
