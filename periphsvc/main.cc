// periphsvc: the POS peripheral service. Wiring only: the platform backends, the device
// table, the command loop on standard input.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "foundation/console.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "periphsvc/commands.h"
#include "periphsvc/customer_display.h"
#include "periphsvc/device_connections.h"
#include "periphsvc/network_link.h"

namespace {

// Requests from a pipe are read, and joined, up to 10 MiB.
constexpr std::size_t kPipeReadSize = 10 * 1024 * 1024;
constexpr std::size_t kConsoleReadSize = 25600;
constexpr char kProfileFolder[] = "./Profiles";

}  // namespace

int main() {
  // A front-end that stopped reading must not end the service: failed writes are ignored.
  IgnoreBrokenPipe();
  // Requests typed on a console arrive unbuffered and unechoed.
  const bool console = PrepareConsoleInput(0);

  // Scroll workers use these until the process ends: they are never destroyed.
  auto* spooler = CreateSystemSpooler().release();
  auto* ports = CreateSystemPorts().release();
  auto* table = new DeviceTable;
  auto* connector = CreateSocketConnector(SystemClock()).release();
  auto* connections = new DeviceConnections(*table, *spooler, *ports, *connector, kProfileFolder);
  auto* display = new CustomerDisplay(*connections);
  periphsvc::CommandDispatcher dispatcher(*connections, *display, StdoutReplyWriter());
  connections->StartRefreshingDevices();

  ReadPolicy policy;
  policy.read_size = console ? kConsoleReadSize : kPipeReadSize;
  policy.buffer_size = kPipeReadSize;
  policy.backslash = BackslashRule::kNextLiteral;
  RunMainLoop(0, policy,
              [&](char* chunk, std::size_t length) { return dispatcher.Dispatch(chunk, length); });

  std::this_thread::sleep_for(kClosedInputExitWait);
  display->StopWorkers();
  // The objects the workers used are left to the end of the process.
  std::_Exit(0);
}
