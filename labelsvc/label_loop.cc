/*
 * Passes the lines read from a descriptor to the command service and traces the input. RunMainLoop
 * delivers chunks; LineDispatcher forwards the complete lines of each in one call and remembers
 * between chunks whether it is inside an overlong line.
 */
#include "labelsvc/label_loop.h"

#include <string_view>

#include "foundation/console.h"
#include "foundation/main_loop.h"
#include "labelsvc/input_trace.h"

namespace {
constexpr std::string_view kLineEnds = "\r\n";

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && kLineEnds.find(text.back()) != std::string_view::npos;
}

class LineDispatcher {
 public:
  LineDispatcher(labelsvc::CommandDispatcher& service, const std::string& trace_path)
      : service_(service), trace_path_(trace_path) {}

  LoopAction Dispatch(char* chunk, std::size_t length) {
    std::string_view text(chunk, length);
    // Stored before the early return, so the final trace also shows an unfinished line.
    last_text_.assign(text);
    const bool line_end = EndsWithLineEnd(text);
    // Joined reads end without a line end only when the input ended or the buffer is full.
    if (!line_end && length < kLineCapacity) return LoopAction::kContinue;
    WriteTrace(trace_path_, kTraceLineKey, text);

    std::size_t begin = 0;
    if (skipping_) {
      std::size_t cut = text.find_first_of(kLineEnds);
      if (cut == std::string_view::npos) return LoopAction::kContinue;
      // When nothing follows the line ends, the search gives npos and min turns it into `length`,
      // leaving nothing to dispatch.
      begin = std::min(text.find_first_not_of(kLineEnds, cut), length);
      skipping_ = false;
    }
    std::size_t end = length;
    if (!line_end) {
      std::size_t last = text.find_last_of(kLineEnds);
      // In a full buffer only the part up to the last line end is complete. Without one after
      // `begin`, the range is empty.
      end = (last == std::string_view::npos || last < begin) ? begin : last + 1;
    }
    if (end > begin) {
      // May overwrite the first byte of the cut line; when `end` equals `length`, the buffer needs
      // one byte beyond the text.
      chunk[end] = '\0';
      (void)service_.Dispatch(chunk + begin, end - begin);
    }
    if (!line_end) {
      service_.AnswerOverlongLine();
      // Later chunks of the same line return above until a line end arrives, so the line is
      // answered once.
      skipping_ = true;
    }
    return LoopAction::kContinue;
  }

  const std::string& last_text() const { return last_text_; }

 private:
  labelsvc::CommandDispatcher& service_;
  const std::string& trace_path_;
  std::string last_text_;
  bool skipping_ = false;  // inside a line that outgrew the buffer
};
}  // namespace

void RunLabelLoop(int fd, labelsvc::CommandDispatcher& service, const std::string& trace_path) {
  const ReadPolicy policy{kReadSize, kLineCapacity, true, BackslashRule::kNextLiteral};
  LineDispatcher dispatcher(service, trace_path);
  RunMainLoop(fd, policy,
              [&](char* chunk, std::size_t length) { return dispatcher.Dispatch(chunk, length); });
  WriteTrace(trace_path, kTraceEndKey, dispatcher.last_text());
}

void UseRawConsoleInput(int fd) { (void)PrepareConsoleInput(fd); }
