// The command side: scans each request object, applies its pairs, runs its action from
// the action table and writes one reply line. Its extra part: "shutdown" with a held
// connection ends the main loop once the chunk is answered.
//
// Threading: runs on the thread that reads standard input; shared state is touched only
// under the database lock.
#pragma once

#include <cstddef>

#include "dbfeeder/service_state.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"

namespace dbfeeder {

class CommandDispatcher {
 public:
  /// `state` is shared with the import thread; both must outlive the dispatcher.
  CommandDispatcher(ServiceState& state, ReplyWriter& writer) : state_(state), writer_(writer) {}

  /// Answers every object of `chunk` in order. kStop once a shutdown closed a database;
  /// the rest of the chunk is still answered first.
  LoopAction Dispatch(char* chunk, std::size_t length);

 private:
  std::size_t AnswerObject(char* chunk, std::size_t start);

  ServiceState& state_;
  ReplyWriter& writer_;
  bool stop_ = false;
};

}  // namespace dbfeeder
