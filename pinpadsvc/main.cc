// pinpadsvc: the PIN pad service. Wiring only: the real serial ports, the steady clock and
// standard input and output.
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"
#include "foundation/serial_port.h"
#include "pinpadsvc/pad_link.h"
#include "pinpadsvc/pad_service.h"
#include "pinpadsvc/pad_session.h"

int main() {
  // A front-end that stopped reading must not end the service in the middle of a pad
  // exchange: failed reply writes are ignored.
  IgnoreBrokenPipe();
  std::unique_ptr<SerialPorts> ports = CreateSystemPorts();
  PadLink link(*ports, SystemClock());
  PadSession session(link);
  ReplyWriter& writer = StdoutReplyWriter();
  PadService service(session, [&writer](std::string_view line) { writer.WriteLine(line); });
  // Closed standard input and EXIT both end the service at once.
  RunMainLoop(0, PadReadPolicy(), [&service](char* chunk, std::size_t length) {
    return service.OnChunk(chunk, length);
  });
  return 0;
}
