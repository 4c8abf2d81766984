// Receipt bytes back to text: a byte in an ESC t table to the character it prints, read
// through the same code table map the receipt text encoder writes with.
#pragma once

#include <cstdint>
#include <string>

namespace jobview {

/// The character byte `byte` prints in table `table`: ASCII below 0x80; above, the map's
/// character for that table and byte, or U+FFFD when the map has none.
[[nodiscard]] char32_t DecodeCodeTableByte(std::uint8_t table, std::uint8_t byte);

/// Appends `c` to `out` as UTF-8.
void AppendUtf8(char32_t c, std::string* out);

}  // namespace jobview
