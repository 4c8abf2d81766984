// fetchsvc: the file transfer service. Wiring only.
#include "fetchsvc/commands.h"
#include "fetchsvc/process_setup.h"
#include "fetchsvc/socket_stream.h"
#include "foundation/clock.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"

int main() {
  // Without it every transfer fails with its own error, which the front-end sees.
  (void)PrepareProcess();
  Clock& clock = SystemClock();
  auto opener = MakeNetworkOpener(clock, NetworkTimeouts{});
  FetchContext context{*opener, clock, StdoutReplyWriter()};
  fetchsvc::CommandDispatcher dispatcher(context);
  RunMainLoop(0, fetchsvc::kTransferReadPolicy,
              [&](char* chunk, std::size_t length) { return dispatcher.Dispatch(chunk, length); });
  clock.SleepFor(kClosedInputExitWait);
  return 0;
}
