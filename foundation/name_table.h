// Looking up a row of a constant table by its name: the key and action tables of every
// service's command side.
#pragma once

#include <iterator>
#include <string_view>

/// The first entry of `table` whose `name` member equals `name`; nullptr when none does.
template <typename Table>
[[nodiscard]] auto FindByName(const Table& table, std::string_view name)
    -> decltype(&*std::begin(table)) {
  for (const auto& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}
