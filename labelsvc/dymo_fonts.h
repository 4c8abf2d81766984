// Fonts.ini beside the executable: section "Fonts" maps a numeric template font to the
// label library's font description ("DejaVu Sans Bold 10").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/result_code.h"

inline constexpr ResultCode kDymoFontMissing = 217;  // "Fonts.ini not found"
inline constexpr size_t kDymoFontTextLimit = 63;

/// The font text for the library. A font beginning with a digit is looked up in `ini_path`
/// under its own name, or "1" + its first character when scale_x is 2; a missing or empty
/// entry gives 217 (and an empty font). Any other font text (also "") is used as it is.
/// Values are cut to 63 characters.
[[nodiscard]] ResultCode ResolveDymoFont(const std::string& ini_path, std::string_view font,
                                         uint32_t scale_x, std::string* font_text);
