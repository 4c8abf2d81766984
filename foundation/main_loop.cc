#include "foundation/main_loop.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "foundation/std_streams.h"

namespace {

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// Whether a read must be joined with the next: labelsvc waits for a line end; the others
// for the object to close, unless the text already ends with a line end.
bool WantsMore(const ReadPolicy& policy, const BraceBalance& balance, std::string_view text) {
  if (EndsWithLineEnd(text)) return false;
  return policy.join_until_line_end || balance.Open();
}

}  // namespace

bool RunMainLoop(int fd, const ReadPolicy& policy, const ChunkDispatcher& dispatch) {
  const std::size_t capacity = std::max(policy.buffer_size, policy.read_size);
  // Left uninitialised: a large buffer's pages cost memory only once input reaches them.
  std::unique_ptr<char[]> buffer(new char[capacity + 1]);  // + the terminating NUL
  for (;;) {
    std::size_t length = ReadInput(fd, buffer.get(), policy.read_size);
    if (length == 0) return true;
    BraceBalance balance(policy.backslash);
    balance.Feed(std::string_view(buffer.get(), length));
    bool ended = false;
    while (length < capacity &&
           WantsMore(policy, balance, std::string_view(buffer.get(), length))) {
      std::size_t more =
          ReadInput(fd, buffer.get() + length, std::min(policy.read_size, capacity - length));
      if (more == 0) {
        ended = true;
        break;
      }
      balance.Feed(std::string_view(buffer.get() + length, more));
      length += more;
    }
    buffer[length] = '\0';
    if (dispatch(buffer.get(), length) == LoopAction::kStop) return false;
    if (ended) return true;
  }
}

void ForEachRequestObject(char* chunk, const std::function<std::size_t(std::size_t)>& answer) {
  std::size_t next = answer(0);
  for (;;) {
    std::size_t start = FindNextObject(chunk, next);
    if (start == std::string_view::npos) return;
    next = std::max(answer(start), start + 1);
  }
}
