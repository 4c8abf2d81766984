// ESC/POS real-time status: the DLE EOT n requests a receipt printer answers at once, even
// while offline, with one byte each, and what those bytes mean.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace realtime_status {
// DLE EOT n: transmit real-time status n. These three print nothing and move nothing.
inline constexpr std::string_view kPrinterRequest = "\x10\x04\x01";      // drawer, online
inline constexpr std::string_view kOfflineRequest = "\x10\x04\x02";      // cover, feed, error
inline constexpr std::string_view kPaperSensorRequest = "\x10\x04\x04";  // near end, end
inline constexpr std::array<std::string_view, 3> kRequests = {kPrinterRequest, kOfflineRequest,
                                                              kPaperSensorRequest};

// Every answer to n = 1, 2, 4 has bits 1 and 4 set and bits 0 and 7 clear; an automatic
// status block, XON/XOFF or line noise does not.
inline constexpr std::uint8_t kFixedMask = 0x93;
inline constexpr std::uint8_t kFixedValue = 0x12;

inline constexpr std::uint8_t kDrawerPin3High = 0x04;     // n = 1, bit 2
inline constexpr std::uint8_t kOffline = 0x08;            // n = 1, bit 3
inline constexpr std::uint8_t kCoverOpen = 0x04;          // n = 2, bit 2
inline constexpr std::uint8_t kStoppedByPaperEnd = 0x20;  // n = 2, bit 5
inline constexpr std::uint8_t kError = 0x40;              // n = 2, bit 6
inline constexpr std::uint8_t kPaperNearEnd = 0x0C;       // n = 4, bits 2 and 3
inline constexpr std::uint8_t kPaperEnd = 0x60;           // n = 4, bits 5 and 6
}  // namespace realtime_status

/// How long a status exchange may wait; printer profiles may change connect and answer.
struct StatusTimings {
  std::chrono::milliseconds connect{300};
  std::chrono::milliseconds answer{200};  // per request, from its sending
  // How long the line must stay quiet: after the connection opens, before the first request
  // (some printers greet with a status of their own), and after an answer's byte (a second
  // byte makes the answer one not to believe).
  std::chrono::milliseconds settle{20};
};

/// Which level of the drawer's signal (connector pin 3) means open: drawers differ.
enum class DrawerPolarity : std::uint8_t { kOpenWhenHigh, kOpenWhenLow };

/// What a printer's profile sets for its real-time status.
struct StatusSettings {
  StatusTimings timings;
  DrawerPolarity drawer_polarity = DrawerPolarity::kOpenWhenHigh;
};

/// The answers of one exchange, in request order; one not received or not believed is
/// absent, and so is every answer after it.
struct RealtimeAnswers {
  std::optional<std::uint8_t> printer;       // DLE EOT 1
  std::optional<std::uint8_t> offline;       // DLE EOT 2
  std::optional<std::uint8_t> paper_sensor;  // DLE EOT 4

  bool empty() const { return !printer; }
};

/// True when `byte` carries the fixed bits of an answer to DLE EOT 1, 2 or 4.
[[nodiscard]] bool IsStatusAnswer(std::uint8_t byte);

/// The answer that the bytes which came back for one request make: that byte when exactly
/// one came and it carries the fixed bits; nullopt for none, for several and for one without
/// them.
[[nodiscard]] std::optional<std::uint8_t> ReadStatusAnswer(std::string_view arrived);

/// The printer_status bits the answers report: offline, door open (cover), paper out
/// (paper end, or printing stopped by it), paper problem (near end), error. 0 without
/// answers.
[[nodiscard]] std::uint32_t ReportedStatusBits(const RealtimeAnswers& answers);

/// Open or closed from DLE EOT 1 under `polarity`; nullopt without that answer.
[[nodiscard]] std::optional<bool> DrawerOpen(const RealtimeAnswers& answers,
                                             DrawerPolarity polarity);
