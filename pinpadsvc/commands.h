// The command side in JSON mode: scans each request object, applies its pairs through the
// key table, runs its action from the action table and writes one reply line per object.
// The plain-text mode (text_commands.h) and the routing between the two (pad_service.h)
// are this service's extra parts.
#pragma once

#include <cstddef>

#include "foundation/result_code.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/pad_values.h"

class CommandDispatcher {
 public:
  /// `session` must outlive this object.
  CommandDispatcher(PadSession& session, LineSink sink)
      : session_(session), sink_(std::move(sink)) {}

  /// Answers every request object of `chunk` (writable, NUL-terminated), one reply line
  /// each, in order. Returns the result of the first object (the plain-text mode shows it).
  ResultCode Dispatch(char* chunk);

 private:
  /// Scans and answers the object at `start`; returns where its scan stopped.
  std::size_t AnswerObject(char* chunk, std::size_t start, ResultCode* result);

  PadSession& session_;
  LineSink sink_;
};
