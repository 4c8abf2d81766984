// Receipt bytes back to text: a byte in an ESC t table to the character it prints, read from
// complete code page tables (generated from glibc's iconv by jobview/tools/gen_code_pages.py),
// independent of the map the receipt service encodes with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jobview {

/// The character byte `byte` prints in table `table`: ASCII below 0x80; above, the code
/// page's character, or U+FFFD where the page has none or the table is not known.
[[nodiscard]] char32_t DecodeCodeTableByte(std::uint8_t table, std::uint8_t byte);

/// The code page name of table `table` ("PC437", "WPC1252"), or "" when it is not known.
[[nodiscard]] std::string_view CodeTableName(std::uint8_t table);

/// Appends `c` to `out` as UTF-8.
void AppendUtf8(char32_t c, std::string* out);

}  // namespace jobview
