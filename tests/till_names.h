// The names a till's folders really hold, in one table that each service's process tests
// run through, against the Linux programs and (under wine) the Windows ones alike: names in
// other scripts, the names Windows reserves for devices (with and without an extension, in
// any case), trailing dots and spaces, long names, long folders and `\\?\` folders. On both
// platforms each is a file of its own: used as written, never a device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// File names, each as a till writes it (UTF-8). None holds a character that JSON escapes.
const std::vector<std::string>& TillFileNames();

/// `path` (an absolute Linux path) as a Windows till may give a folder: in `\\?\` form with
/// backslashes for the Windows programs (wine's drive Z: is the Linux root), unchanged for
/// the Linux programs.
std::string VerbatimFormOf(const std::string& path);

/// Makes and returns a folder below `base` whose path, 240 characters long, still fits a
/// request's folder value (255) in `\\?\` form, while a long name in it exceeds MAX_PATH.
std::string MakeLongFolder(const std::string& base);
