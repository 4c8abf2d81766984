// The command side: scans each request object, applies its pairs through the key table,
// runs its action from the action table and writes its answer. Actions: "initialize" (the
// two folders) and "stream" (one transfer). Its extra part: a "stream" is answered with
// the stream lines ("complete" or "error" with the name), not status and mid, and a
// refused request ignores every further key but "action".
//
// Threading: one thread; a stream runs to its end inside Dispatch.
#pragma once

#include <cstddef>
#include <string>

#include "fetchsvc/fetch_file.h"
#include "fetchsvc/transfer_request.h"
#include "foundation/error_text.h"
#include "foundation/main_loop.h"

namespace fetchsvc {

/// One read of up to 16384 bytes per chunk; only \" is an escape in values.
inline constexpr ReadPolicy kTransferReadPolicy{16384, 16384, false, BackslashRule::kQuoteOnly};

/// What requests leave behind for the next ones, and the network and writer they use.
struct ServiceState {
  explicit ServiceState(FetchContext& fetch) : context(fetch) {}

  FetchContext& context;
  TransferFolders folders;
  bool initialized = false;  // the latest "initialize" succeeded
  StreamRequest stream;      // rebuilt by every "stream" pair
  std::string status_text;   // of the latest refused HTTP response (code 1)
};

class CommandDispatcher {
 public:
  /// `context` must outlive the dispatcher.
  explicit CommandDispatcher(FetchContext& context);
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  /// Answers every request object of `chunk` (writable, NUL-terminated), in order.
  LoopAction Dispatch(char* chunk, std::size_t length);

 private:
  std::size_t AnswerObject(char* chunk, std::size_t start);

  ServiceState state_;
  ServiceErrorTable errors_;
};

}  // namespace fetchsvc
