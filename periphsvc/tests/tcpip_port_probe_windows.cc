// For the wine tests only, never shipped: what periphsvc.exe does with a receipt printer on
// the Windows port named by the first argument. Prints the address the port's Standard
// TCP/IP entry gives ("<host> <port>"), or "none"; with a second argument "status", then
// the answers of one real-time status exchange there, in hex ("16 12 1E", "-" for an answer
// not received or not believed). Wine's own queues all sit on "CUPS:<queue>" ports, so the
// tests register the port themselves and ask through this program.
#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/tcpip_port.h"
#include "periphsvc/network_link.h"
#include "periphsvc/status_exchange.h"

namespace {

void PrintAnswer(const std::optional<std::uint8_t>& answer) {
  if (answer) {
    std::printf(" %02X", *answer);
  } else {
    std::printf(" -");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::optional<TcpIpAddress> address = RawTcpIpPortAddress(argv[1]);
  if (!address) {
    std::printf("none\n");
    return 0;
  }
  std::printf("%s %u\n", address->host.c_str(), static_cast<unsigned>(address->port));
  if (argc > 2 && std::strcmp(argv[2], "status") == 0) {
    const std::unique_ptr<NetworkConnector> connector = CreateSocketConnector(SystemClock());
    const RealtimeAnswers answers =
        AskRealtimeStatus(*connector, address->host, address->port, StatusTimings{});
    std::printf("answers");
    PrintAnswer(answers.printer);
    PrintAnswer(answers.offline);
    PrintAnswer(answers.paper_sensor);
    std::printf("\n");
  }
  return 0;
}
