#include "periphsvc/status_exchange.h"

#include <array>
#include <memory>

namespace {

using std::chrono::milliseconds;

// Drops what the printer sent on its own, each wait `quiet` long, until a wait passes
// without a byte (or the link fails: the request then fails too). False when more than
// kMaxStrayBytes came.
bool DiscardStray(NetworkLink& link, milliseconds quiet) {
  for (std::size_t dropped = 0; dropped <= kMaxStrayBytes; ++dropped) {
    std::uint8_t byte = 0;
    if (link.ReceiveByte(quiet, &byte) != kSuccess) return true;
  }
  return false;
}

// What came back for one request: its first byte within the answer wait, then a second
// one if it follows within the settle wait (one more is enough to disbelieve the answer).
std::string ReceiveAnswer(NetworkLink& link, const StatusTimings& timings) {
  std::string arrived;
  std::uint8_t byte = 0;
  if (link.ReceiveByte(timings.answer, &byte) != kSuccess) return arrived;
  arrived += static_cast<char>(byte);
  if (link.ReceiveByte(timings.settle, &byte) == kSuccess) arrived += static_cast<char>(byte);
  return arrived;
}

}  // namespace

RealtimeAnswers AskRealtimeStatus(NetworkConnector& connector, const std::string& host,
                                  std::uint16_t port, const StatusTimings& timings) {
  RealtimeAnswers answers;
  std::unique_ptr<NetworkLink> link;
  if (connector.Connect(host, port, timings.connect, &link) != kSuccess) return answers;
  const std::array<std::optional<std::uint8_t>*, 3> slots = {&answers.printer, &answers.offline,
                                                             &answers.paper_sensor};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // A greeting may still be on its way right after the connection opens; later, the
    // settle wait after the previous answer has passed already.
    const milliseconds quiet = i == 0 ? timings.settle : milliseconds(0);
    if (!DiscardStray(*link, quiet) || link->Send(realtime_status::kRequests[i]) != kSuccess) {
      break;
    }
    const std::optional<std::uint8_t> answer = ReadStatusAnswer(ReceiveAnswer(*link, timings));
    if (!answer) break;
    *slots[i] = *answer;
  }
  return answers;
}
