// labelsvc: prints labels from templates on EPL2 (Zebra) and DYMO printers; sets media,
// calibrates and reports printer status. Requests on standard input, replies on standard
// output.
#include <chrono>
#include <thread>

#include "foundation/console.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "labelsvc/commands.h"
#include "labelsvc/dymo_library.h"
#include "labelsvc/dymo_output.h"
#include "labelsvc/input_trace.h"
#include "labelsvc/label_loop.h"

int main() {
  // A front-end that stopped reading must not end the service (a print job could be cut
  // half-way): failed reply writes are ignored.
  IgnoreBrokenPipe();
  UseRawConsoleInput(0);
  std::unique_ptr<Spooler> spooler = CreateSystemSpooler();
  std::unique_ptr<SerialPorts> ports = CreateSystemPorts();
  std::unique_ptr<DymoOutput> dymo = CreateDymoLibraryOutput(ModuleDirPath(""));
  labelsvc::CommandDispatcher service(*spooler, *ports, *dymo, StdoutReplyWriter());
  RunLabelLoop(0, service, kTracePath);
  std::this_thread::sleep_for(kClosedInputExitWait);
  return 0;
}
