// The code table map: which ESC t table and byte print a Unicode character. Shared by the
// receipt text encoder and by anything that reads receipt bytes back as text.
#pragma once

#include <cstdint>
#include <span>

struct CodeTableEntry {
  std::uint16_t code_point;
  std::uint8_t table;  // ESC t table number
  std::uint8_t byte;   // the character's byte in that table
};

/// The row for `code_point`, or null when the map has none.
[[nodiscard]] const CodeTableEntry* LookUpCodeTable(char16_t code_point);

/// Every row, ascending by code point (the end row left out).
[[nodiscard]] std::span<const CodeTableEntry> CodeTableRows();
