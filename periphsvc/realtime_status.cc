/*
 * Checks the raw bytes a printer sends back and translates the accepted ones into status bits and
 * a drawer state. The functions keep no state, and an absent answer contributes nothing.
 */
#include "periphsvc/realtime_status.h"

#include "foundation/printer_status.h"

namespace rs = realtime_status;

// 0x16 & 0x93 is 0x12, so it passes; XOFF, 0x13, keeps bit 0 and fails.
bool IsStatusAnswer(std::uint8_t byte) { return (byte & rs::kFixedMask) == rs::kFixedValue; }

std::optional<std::uint8_t> ReadStatusAnswer(std::string_view arrived) {
  if (arrived.size() != 1) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>(arrived.front());
  if (!IsStatusAnswer(byte)) return std::nullopt;
  return byte;
}

std::uint32_t ReportedStatusBits(const RealtimeAnswers& answers) {
  struct Flag {
    const std::optional<std::uint8_t>& answer;
    std::uint8_t bits;
    std::uint32_t status;
  };
  const Flag flags[] = {
      {answers.printer, rs::kOffline, printer_status::kOffline},
      {answers.offline, rs::kCoverOpen, printer_status::kDoorOpen},
      {answers.offline, rs::kStoppedByPaperEnd, printer_status::kPaperOut},
      {answers.offline, rs::kError, printer_status::kError},
      {answers.paper_sensor, rs::kPaperNearEnd, printer_status::kPaperProblem},
      {answers.paper_sensor, rs::kPaperEnd, printer_status::kPaperOut},
  };
  std::uint32_t status = 0;
  for (const Flag& flag : flags) {
    // One set bit of a mask is enough. A paper answer of 0x72 meets kPaperEnd (0x60) but not
    // kPaperNearEnd (0x0C), so it adds only kPaperOut.
    if (flag.answer && (*flag.answer & flag.bits) != 0) status |= flag.status;
  }
  return status;
}

std::optional<bool> DrawerOpen(const RealtimeAnswers& answers, DrawerPolarity polarity) {
  if (!answers.printer) return std::nullopt;
  // 0x16 has bit 2 set, so the signal is high: open under kOpenWhenHigh, closed under
  // kOpenWhenLow.
  const bool high = (*answers.printer & rs::kDrawerPin3High) != 0;
  return polarity == DrawerPolarity::kOpenWhenHigh ? high : !high;
}
