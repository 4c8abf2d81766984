#include "pinpadsvc/pad_service.h"

#include <cstring>
#include <string_view>

#include "foundation/request_scanner.h"

ReadPolicy PadReadPolicy() {
  ReadPolicy policy;
  policy.read_size = pad::kReadSize;
  policy.buffer_size = pad::kReadSize;
  policy.backslash = BackslashRule::kQuoteOnly;
  return policy;
}

LoopAction PadService::OnChunk(char* chunk, std::size_t length) {
  // The text ends at the first NUL, as the scanner and the word splitter see it.
  length = std::strlen(chunk);
  if (dropping_tail_ && chunk[0] != '{') {
    std::string_view text(chunk, length);
    std::size_t line_end = text.find_first_of("\r\n");
    if (line_end == std::string_view::npos) return LoopAction::kContinue;
    dropping_tail_ = false;
    std::size_t rest = text.find_first_not_of("\r\n", line_end);
    if (rest == std::string_view::npos) return LoopAction::kContinue;
    chunk += rest;
    length -= rest;
  }
  dropping_tail_ = false;
  return Route(chunk, length);
}

LoopAction PadService::Route(char* chunk, std::size_t length) {
  if (chunk[0] == '{') {
    last_json_outcome_ = json_.HandleChunk(chunk);
    dropping_tail_ =
        ObjectUnfinished(std::string_view(chunk, length), BackslashRule::kQuoteOnly);
    return LoopAction::kContinue;
  }
  LoopAction action = text_.Handle(std::string_view(chunk, length), last_json_outcome_);
  last_json_outcome_ = kSuccess;
  return action;
}
