#include "foundation/reply_writer.h"

#include <unistd.h>

#include <cerrno>

void ReplyWriter::WriteLine(std::string_view line) {
  MutexLock lock(mutex_);
  // One write for the line; a pipe takes short lines whole, and a partial write of a long
  // one is completed here so the line is never cut.
  while (!line.empty()) {
    ssize_t n = write(fd_, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

ReplyWriter& StdoutReplyWriter() {
  static ReplyWriter writer(1);
  return writer;
}
