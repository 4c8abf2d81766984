#include "pinpadsvc/pad_service.h"

#include <cstring>
#include <string_view>

#include "foundation/request_scanner.h"
#include "pinpadsvc/pad_values.h"

namespace {
constexpr std::string_view kLineEnds = "\r\n";

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && kLineEnds.find(text.back()) != std::string_view::npos;
}
}  // namespace

ReadPolicy PadReadPolicy() {
  ReadPolicy policy;
  policy.read_size = pad::kReadSize;
  policy.buffer_size = pad::kReadSize;
  policy.backslash = BackslashRule::kQuoteOnly;
  return policy;
}

LoopAction PadService::OnChunk(char* chunk, std::size_t length) {
  const std::string_view read(chunk, length);
  if (dropping_tail_) {
    // The rest of a line that outgrew the buffer: nothing in it runs, whatever it starts
    // with, up to its line end.
    const std::size_t line_end = read.find_first_of(kLineEnds);
    if (line_end == std::string_view::npos) return LoopAction::kContinue;
    dropping_tail_ = false;
    const std::size_t rest = read.find_first_not_of(kLineEnds, line_end);
    if (rest == std::string_view::npos) return LoopAction::kContinue;
    chunk += rest;
    length -= rest;
  }
  // A read that stops inside a line (it filled the buffer, or left a request object open)
  // holds only the head of that line: its tail is dropped rather than run. Decided before
  // the commands run, since the scanner writes into the chunk.
  const std::string_view rest(chunk, length);
  const bool stops_inside_line =
      !EndsWithLineEnd(rest) &&
      (read.size() >= pad::kReadSize ||
       (chunk[0] == '{' && ObjectUnfinished(rest, BackslashRule::kQuoteOnly)));
  // The text ends at the first NUL, as the scanner and the word splitter see it.
  const LoopAction action = Route(chunk, std::strlen(chunk));
  dropping_tail_ = stops_inside_line;
  return action;
}

LoopAction PadService::Route(char* chunk, std::size_t length) {
  if (chunk[0] == '{') {
    const LoopAction action = json_.Dispatch(chunk, length);
    last_json_outcome_ = json_.first_result();
    return action;
  }
  LoopAction action = text_.Handle(std::string_view(chunk, length), last_json_outcome_);
  last_json_outcome_ = kSuccess;
  return action;
}
