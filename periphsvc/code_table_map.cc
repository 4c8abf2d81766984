/*
 * Finds a character's printer table and byte by binary search in a constant array, whose rows must
 * ascend by code point.
 */
#include "periphsvc/code_table_map.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr CodeTableEntry kCodeTableMap[] = {
#include "periphsvc/code_table_map_data.inc"
};
}  // namespace

std::span<const CodeTableEntry> CodeTableRows() {
  return {std::begin(kCodeTableMap),
          std::size(kCodeTableMap) - 1};  // the end row is not a character
}

const CodeTableEntry* LookUpCodeTable(char16_t code_point) {
  const std::span<const CodeTableEntry> rows = CodeTableRows();
  const auto* row =
      std::lower_bound(rows.data(), rows.data() + rows.size(), code_point,
                       [](const CodeTableEntry& e, char16_t cp) { return e.code_point < cp; });
  // The end test comes first because a code point above the last row leaves nothing to read.
  if (row == rows.data() + rows.size() || row->code_point != code_point) return nullptr;
  return row;
}
