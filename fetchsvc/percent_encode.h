// Form parameter names and values travel percent-encoded: letters and digits stay, every
// other byte becomes "%" and two upper-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

/// "a b&c" -> "a%20b%26c"; the byte E9 -> "%E9".
[[nodiscard]] std::string PercentEncode(std::string_view value);
