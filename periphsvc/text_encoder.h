// UTF-8 receipt text to printer bytes: ASCII as is, every other character through the code
// table map, with ESC t whenever the character code table changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "periphsvc/code_table_map.h"

/// At most this many UTF-16 code units of a text are printed.
inline constexpr std::size_t kMaxTextUnits = 1024;
/// What invalid UTF-8 decodes to.
inline constexpr char16_t kReplacementCharacter = 0xFFFD;

/// Decodes UTF-8 into UTF-16 code units, at most kMaxTextUnits. Invalid or truncated
/// sequences, overlong forms and encoded surrogates each give one U+FFFD; characters above
/// U+FFFF give a surrogate pair (never split at the limit).
[[nodiscard]] std::vector<char16_t> DecodeUtf8(std::string_view text);

/// Printer bytes of a UTF-8 text. The current table starts as "none" for every text. A
/// unit without a row prints byte 0 in table 0; U+FFFD (invalid UTF-8) and each character
/// above U+FFFF print as "?" in table 0.
[[nodiscard]] std::string EncodeText(std::string_view utf8);
