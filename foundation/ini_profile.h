// INI profile files ("profile strings"): printer profiles, Fonts.ini, the label trace file.
#pragma once

#include <string>

/// The value of `key` in `section` of the INI file at `path`, or `fallback` when the file,
/// section or key is missing. Section and key names compare case-insensitively.
[[nodiscard]] std::string GetProfileString(const std::string& path, const std::string& section,
                                           const std::string& key, const std::string& fallback);

/// Sets `key` in `section` to `value`, creating the file, section or key as needed and
/// keeping every other line. Returns false when the file cannot be written.
bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
