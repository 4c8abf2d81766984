// The substitution list: per-label name/value rows sent after a "print" key, looked up by
// the element ids of a template.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxSubstitutions = 128;
inline constexpr std::size_t kSubstitutionNameCapacity = 31;    // characters
inline constexpr std::size_t kSubstitutionValueCapacity = 255;  // characters

struct Substitution {
  std::string name;
  std::string value;
};

class SubstitutionList {
 public:
  void Clear();

  /// The "name" key: names the row at the current count (a second name replaces the first).
  /// False, with the list unchanged, when all rows are taken or the name is too long.
  [[nodiscard]] bool SetName(std::string_view name);
  /// The "value" key: completes the row at the current count, which the count then passes.
  /// False, with the list unchanged, when all rows are taken or the value is too long.
  [[nodiscard]] bool SetValue(std::string_view value);

  /// LookupSubstitution: the value of the first row named exactly `id`, else `id` itself.
  /// The result refers into this list or into `id`.
  [[nodiscard]] std::string_view Lookup(std::string_view id) const;

  /// The completed rows, in order.
  [[nodiscard]] std::span<const Substitution> rows() const { return {rows_.data(), count_}; }
  [[nodiscard]] std::span<Substitution> mutable_rows() { return {rows_.data(), count_}; }

 private:
  std::array<Substitution, kMaxSubstitutions> rows_;
  std::size_t count_ = 0;
};
