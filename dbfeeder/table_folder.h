// The import's view of the table folder: its plain files, and the local time that names a
// file moved into the error folder.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "dbfeeder/table_file_access.h"

/// Calls `visit` with the name and identity of each plain file in `folder` until it returns
/// false: a directory, a pipe or a device is left out (a pipe would block the reader).
/// Nothing is visited when the folder cannot be listed.
void ForEachPlainFile(const std::string& folder,
                      const std::function<bool(const std::string& name, FileIdentity)>& visit);

/// `name` in `folder`, joined with the platform's separator (a `\\?\` folder on Windows
/// takes no other).
[[nodiscard]] std::string PathInFolder(const std::string& folder, const std::string& name);

/// The local time now.
[[nodiscard]] std::tm LocalTimeNow();
