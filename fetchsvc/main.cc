// fetchsvc: the file transfer service. Wiring only.
#include <csignal>

#include "fetchsvc/commands.h"
#include "fetchsvc/socket_stream.h"
#include "foundation/clock.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"

int main() {
  // A server or front-end that goes away must fail a write, not end the service.
  std::signal(SIGPIPE, SIG_IGN);
  Clock& clock = SystemClock();
  auto opener = MakeNetworkOpener(clock, NetworkTimeouts{});
  FetchContext context{*opener, clock, StdoutReplyWriter()};
  CommandDispatcher dispatcher(context);
  RunMainLoop(0, kTransferReadPolicy,
              [&](char* chunk, std::size_t length) { return dispatcher.Dispatch(chunk, length); });
  clock.SleepFor(std::chrono::seconds(1));
  return 0;
}
