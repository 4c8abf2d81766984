#include "foundation/reply_writer.h"

#include <string>

#include "foundation/json_text.h"
#include "foundation/std_streams.h"

void ReplyWriter::WriteLine(std::string_view line) {
  // Texts reach the line JSON-escaped, which leaves it valid UTF-8; a text composed into a
  // line some other way is mended here, so no line a front-end reads is refused by its
  // JSON parser.
  std::string mended;
  if (!IsValidUtf8(line)) {
    AppendWithValidUtf8(mended, line);
    line = mended;
  }
  MutexLock lock(mutex_);
  // One write for the line; a pipe takes short lines whole, and a partial write of a long
  // one is completed here so the line is never cut.
  (void)WriteOutput(fd_, line);
}

ReplyWriter& StdoutReplyWriter() {
  static ReplyWriter writer(1);
  return writer;
}
