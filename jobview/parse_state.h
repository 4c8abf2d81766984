// What both job parsers keep while they walk a job: the bytes, the position, and the page
// they build with its notes, unknown commands and first error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
    ListOrCount(result_.page.notes, result_.page.notes_not_listed, offset, std::move(text));
  }
  // True once further notes (unknown commands) are only counted: callers may skip making
  // the text.
  bool NoteListFull() const { return result_.page.notes.size() >= kMaxListedNotes; }
  bool UnknownListFull() const { return result_.page.unknown.size() >= kMaxListedNotes; }
  void Unknown(std::size_t offset, std::string text) {
    ListOrCount(result_.page.unknown, result_.page.unknown_not_listed, offset, std::move(text));
  }

  // Once the page has its size: a job whose drawing would touch more dots than
  // kMaxDrawnPages pages is refused rather than drawn for minutes.
  void CheckDrawingWork() {
    if (!result_.ok) return;
    const Page& page = result_.page;
    const std::uint64_t limit =
        std::max<std::uint64_t>(kMaxDrawnPages * static_cast<std::uint64_t>(page.width) *
                                    static_cast<std::uint64_t>(page.height),
                                kMinDrawingWork);
    std::uint64_t work = 0;
    for (const DrawOp& op : page.ops) {
      work += DrawingWork(op, page.width, page.height);
      if (work > limit) {
        Fail(job_.size(), "the job draws over its page more than " +
                              std::to_string(kMaxDrawnPages) + " times; not drawn");
        return;
      }
    }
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

  // A reader needs the first few of a list a hostile job may fill with millions: the rest
  // are only counted.
  static void ListOrCount(std::vector<JobNote>& list, std::size_t& not_listed, std::size_t offset,
                          std::string text) {
    if (list.size() < kMaxListedNotes)
      list.push_back({offset, std::move(text)});
    else
      ++not_listed;
  }

  std::string_view job_;
  std::size_t pos_ = 0;
  ParseResult result_;
};

}  // namespace jobview
