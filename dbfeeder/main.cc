// dbfeeder: keeps a keyed SQLite database in step with the table files dropped into a
// folder. Wiring only: the command loop on standard input and the import thread.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "dbfeeder/commands.h"
#include "dbfeeder/import_watcher.h"
#include "dbfeeder/service_state.h"
#include "foundation/console.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"

int main() {
  // A front-end that went away must not end an import half-way: failed writes are ignored.
  IgnoreBrokenPipe();
  Database::ConfigureLibrary();
  static dbfeeder::ServiceState state;
  ReplyWriter& writer = StdoutReplyWriter();
  static ImportWatcher watcher(state, writer);
  std::thread([] { watcher.Run(); }).detach();

  dbfeeder::CommandDispatcher dispatcher(state, writer);
  const ReadPolicy policy{1024, 1024, false, BackslashRule::kOrdinary};
  RunMainLoop(0, policy,
              [&](char* chunk, std::size_t length) { return dispatcher.Dispatch(chunk, length); });
  std::this_thread::sleep_for(kClosedInputExitWait);
  // The import thread is not joined: it ends with the process, and an import it had in
  // hand is rolled back by SQLite's journal at the next open.
  std::_Exit(0);
}
