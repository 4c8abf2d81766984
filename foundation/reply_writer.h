// Writes whole reply and event lines to standard output.
//
// Threading: WriteLine may be called from any thread; each line is one write(2) made under
// the writer's lock, so lines of two threads never interleave.
#pragma once

#include <mutex>
#include <string_view>

class ReplyWriter {
 public:
  explicit ReplyWriter(int fd) : fd_(fd) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  /// Writes all bytes of `line` (which already ends in CR LF). Failures are ignored: the
  /// front-end may have gone, and the service carries on.
  void WriteLine(std::string_view line);

 private:
  const int fd_;
  std::mutex mutex_;
};

/// The process's writer on fd 1.
ReplyWriter& StdoutReplyWriter();
