/*
 * Fills rows one at a time: SetName writes into the open row, SetValue closes it, and Lookup sees
 * closed rows only.
 */
#include "labelsvc/substitutions.h"

void SubstitutionList::Clear() {
  // Old texts stay in the other rows, hidden by the count; SetValue clears each next name as it is
  // reached.
  count_ = 0;
  rows_[0].name.clear();
}

bool SubstitutionList::SetName(std::string_view name) {
  if (count_ >= kMaxSubstitutions || name.size() > kSubstitutionNameCapacity) return false;
  rows_[count_].name.assign(name);
  return true;
}

bool SubstitutionList::SetValue(std::string_view value) {
  if (count_ >= kMaxSubstitutions || value.size() > kSubstitutionValueCapacity) return false;
  rows_[count_].value.assign(value);
  ++count_;
  // A "value" without its "name" must not inherit the name of an earlier label's row.
  if (count_ < kMaxSubstitutions) rows_[count_].name.clear();
  return true;
}

std::string_view SubstitutionList::Lookup(std::string_view id) const {
  for (const Substitution& row : rows()) {
    if (row.name == id) return row.value;
  }
  return id;
}
