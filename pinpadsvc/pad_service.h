// Routes each read of standard input: a read starting with "{" goes to the JSON
// dispatcher, any other to the plain-text commands; keeps the last JSON outcome.
#pragma once

#include <cstddef>

#include "foundation/main_loop.h"
#include "foundation/result_code.h"
#include "pinpadsvc/commands.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/text_commands.h"

class PadService {
 public:
  /// `session` must outlive the service.
  PadService(PadSession& session, const LineSink& sink)
      : json_(session, sink), text_(session, sink) {}

  /// The main loop's dispatcher: `chunk` is writable and NUL-terminated at chunk[length].
  LoopAction OnChunk(char* chunk, std::size_t length);

 private:
  LoopAction Route(char* chunk, std::size_t length);

  pinpadsvc::CommandDispatcher json_;
  TextCommands text_;
  ResultCode last_json_outcome_ = kSuccess;  // of the first object of the last JSON read
  // A line outgrew the read buffer (or a JSON request was cut by it): its tail, up to
  // the next line end, is dropped rather than run, whether it starts with "{" or not.
  bool dropping_tail_ = false;
};

/// Reads of 16384 bytes; an unfinished request object is joined with the next reads.
[[nodiscard]] ReadPolicy PadReadPolicy();
