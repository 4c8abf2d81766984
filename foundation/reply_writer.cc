#include "foundation/reply_writer.h"

#include "foundation/std_streams.h"

void ReplyWriter::WriteLine(std::string_view line) {
  MutexLock lock(mutex_);
  // One write for the line; a pipe takes short lines whole, and a partial write of a long
  // one is completed here so the line is never cut.
  (void)WriteOutput(fd_, line);
}

ReplyWriter& StdoutReplyWriter() {
  static ReplyWriter writer(1);
  return writer;
}
