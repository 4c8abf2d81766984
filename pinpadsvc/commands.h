// The command side in JSON mode: scans each request object, applies its pairs through the
// key table, runs its action from the action table and writes one reply line per object.
// The plain-text mode (text_commands.h) and the routing between the two (pad_service.h)
// are this service's extra parts; for them Dispatch keeps the first object's result.
#pragma once

#include <cstddef>

#include "foundation/main_loop.h"
#include "foundation/result_code.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/pad_values.h"

namespace pinpadsvc {

/// The one open pad port every request acts on.
struct ServiceState {
  PadSession& session;
};

class CommandDispatcher {
 public:
  /// `session` must outlive this object.
  CommandDispatcher(PadSession& session, LineSink sink) : state_{session}, sink_(std::move(sink)) {}

  /// Answers every request object of `chunk` (writable, NUL-terminated), one reply line
  /// each, in order.
  LoopAction Dispatch(char* chunk, std::size_t length);

  /// The result of the first object of the latest Dispatch (the plain-text mode shows it).
  [[nodiscard]] ResultCode first_result() const { return first_result_; }

 private:
  /// Scans and answers the object at `start`; returns where its scan stopped.
  std::size_t AnswerObject(char* chunk, std::size_t start, ResultCode* result);

  ServiceState state_;
  LineSink sink_;
  ResultCode first_result_ = kSuccess;
};

}  // namespace pinpadsvc
