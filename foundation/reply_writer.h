// Writes whole reply and event lines to standard output.
//
// Threading: WriteLine may be called from any thread; each line is one write(2) made under
// the writer's lock, so lines of two threads never interleave.
#pragma once

#include <string_view>

#include "foundation/thread_annotations.h"

class ReplyWriter {
 public:
  explicit ReplyWriter(int fd) : fd_(fd) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  /// Writes all bytes of `line` (which already ends in CR LF), each byte of a sequence that
  /// is not valid UTF-8 as `\u00XX`. Failures are ignored: the front-end may have gone, and
  /// the service carries on.
  void WriteLine(std::string_view line);

 private:
  const int fd_;
  Mutex mutex_;  // held for the one write of a line
};

/// The process's writer on fd 1.
ReplyWriter& StdoutReplyWriter();
