// The main loop every service runs: read a chunk from standard input, NUL-terminate it,
// hand it to the dispatcher, until the read fails or the dispatcher asks to stop.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "foundation/request_scanner.h"

struct ReadPolicy {
  std::size_t read_size = 1024;      // bytes asked of one read(2)
  std::size_t buffer_size = 1024;    // largest chunk; joined reads stop here
  bool join_until_line_end = false;  // labelsvc: append reads until the text ends in CR/LF
  BackslashRule backslash = BackslashRule::kOrdinary;  // for spotting unfinished objects
};

enum class LoopAction { kContinue, kStop };

/// How long a service waits after its standard input closed before it exits, so that its
/// last replies and the work they started settle before the front-end sees it go.
inline constexpr std::chrono::seconds kClosedInputExitWait{1};

/// The dispatcher: `chunk` is writable and NUL-terminated at chunk[length].
using ChunkDispatcher = std::function<LoopAction(char* chunk, std::size_t length)>;

/// Reads from `fd` until end of input, a read error or kStop. A read that leaves an object
/// unfinished is joined with the following reads while the buffer has room. Returns true
/// when the input ended (so the caller applies its exit rule), false on kStop.
bool RunMainLoop(int fd, const ReadPolicy& policy, const ChunkDispatcher& dispatch);

/// Answers every object of a chunk: `answer(start)` scans and answers the object at
/// `start` and returns the index where its scan stopped. Called first with 0, then with
/// each further "{" found after the previous stop, until the NUL.
void ForEachRequestObject(char* chunk, const std::function<std::size_t(std::size_t)>& answer);
