// What both job parsers keep while they walk a job: the bytes, the position, and the page
// they build with its notes, unknown commands and first error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "jobview/draw_ops.h"

namespace jobview {

class ParseState {
 protected:
  explicit ParseState(std::string_view job) : job_(job) {}

  // Only the first failure is kept: later ones follow from it.
  void Fail(std::size_t offset, std::string message) {
    if (!result_.ok) return;
    result_.ok = false;
    result_.error = {offset, std::move(message)};
  }
  void Note(std::size_t offset, std::string text) {
    result_.page.notes.push_back({offset, std::move(text)});
  }
  void Unknown(std::size_t offset, std::string text) {
    result_.page.unknown.push_back({offset, std::move(text)});
  }

  // A job may not make the painter draw without end.
  template <typename Op>
  void Add(Op op) {
    if (result_.page.ops.size() >= kMaxOps) {
      Fail(pos_, "too many drawing operations");
      return;
    }
    result_.page.ops.emplace_back(std::in_place_type<Op>, std::move(op));
  }

  static constexpr std::size_t kMaxOps = 1 << 20;

  std::string_view job_;
  std::size_t pos_ = 0;
  ParseResult result_;
};

}  // namespace jobview
