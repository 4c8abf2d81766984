#include "periphsvc/status_exchange.h"

#include <array>
#include <memory>

RealtimeAnswers AskRealtimeStatus(NetworkConnector& connector, const std::string& host,
                                  std::uint16_t port, const StatusTimings& timings) {
  RealtimeAnswers answers;
  std::unique_ptr<NetworkLink> link;
  if (connector.Connect(host, port, timings.connect, &link) != kSuccess) return answers;
  const std::array<std::optional<std::uint8_t>*, 3> slots = {&answers.printer, &answers.offline,
                                                             &answers.paper_sensor};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::uint8_t byte = 0;
    if (link->Send(realtime_status::kRequests[i]) != kSuccess ||
        link->ReceiveByte(timings.answer, &byte) != kSuccess || !IsStatusAnswer(byte)) {
      break;
    }
    *slots[i] = byte;
  }
  return answers;
}
