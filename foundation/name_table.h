// Looking up a row of a constant table by its name: the key and action tables of every
// service's command side.
#pragma once

#include <iterator>
#include <span>
#include <string_view>

#include "foundation/request_scanner.h"

/// The first entry of `table` whose `name` member equals `name`; nullptr when none does.
template <typename Table>
[[nodiscard]] auto FindByName(const Table& table, std::string_view name)
    -> decltype(&*std::begin(table)) {
  for (const auto& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

/// The request side's PairHandler where every key's handler takes the request alone: each
/// pair goes to the handler its key names in `keys` (entries of {name, apply}); keys the
/// table lacks are ignored.
template <typename Request, typename KeyEntry>
class KeyTablePairs final : public PairHandler {
 public:
  KeyTablePairs(std::span<const KeyEntry> keys, Request& request)
      : keys_(keys), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    if (const KeyEntry* entry = FindByName(keys_, key)) entry->apply(request_, value);
  }

 private:
  std::span<const KeyEntry> keys_;
  Request& request_;
};
