// Form parameter names and values travel percent-encoded: "%" and two upper-case
// hexadecimal digits for each byte that is not written as it is.
#pragma once

#include <string>
#include <string_view>

/// Values: letters and digits stay, every other byte is encoded.
/// "a b&c" -> "a%20b%26c"; the byte E9 -> "%E9".
[[nodiscard]] std::string PercentEncode(std::string_view value);

/// Names go as written where that cannot change the request, since servers and request
/// signatures compare them as written: letters, digits and `- . _ ~ [ ]` stay; every other
/// byte (space, `&`, `=`, `#`, `%`, `+`, 0x80 and up) is encoded as in a value.
/// "items[]" -> "items[]"; "a b&c" -> "a%20b%26c".
[[nodiscard]] std::string PercentEncodeName(std::string_view name);
