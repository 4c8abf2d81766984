// Customer displays of 2 rows x 20 characters: positioned writes, clearing, and the
// scroll workers that run a text through a row.
//
// Threading: one worker thread per device and row, started by the first StartScroll for
// that row and never stopped; it acts on its own device record. Every display operation
// (open, write, close) and every read or update of a row's scroll state runs under the
// record's lock, so the bytes of one frame and of one main-thread command never
// interleave. A row stops scrolling when its text is emptied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/clock.h"
#include "periphsvc/device_connections.h"

enum class DisplayMode : std::uint8_t { kLeft = 0, kCenter = 1, kRight = 2, kScrollFrame = 10 };

inline constexpr std::uint16_t kMinimumStepDelayMs = 10;

/// The bytes of one display write: US $ column row and the text cut at the row's end, or
/// for kScrollFrame the 24-byte frame of the whole row with the text placed at `column`.
[[nodiscard]] std::string DisplayFrame(std::string_view text, std::uint8_t row, DisplayMode mode,
                                       int column);

/// The frame a scroll worker shows at `position` (the text entering from the right).
[[nodiscard]] std::string ScrollFrameAt(std::string_view text, std::uint8_t row,
                                        std::uint16_t position);

class CustomerDisplay {
 public:
  /// The table, connections and clock must outlive every worker (the whole process).
  CustomerDisplay(DeviceConnections& connections, Clock& clock)
      : connections_(connections), clock_(clock) {}

  /// Writes `text` on `row` of the device; a claimed display stays open.
  [[nodiscard]] ResultCode WriteDisplay(std::size_t device, std::string_view text,
                                        std::uint8_t row, DisplayMode mode, int column);
  /// Sends FF.
  [[nodiscard]] ResultCode ClearDisplay(std::size_t device);
  /// Empties both rows' scroll texts (stops their scrolling).
  void StopScrolling(std::size_t device);
  /// Claims the display and (re)starts `row` (1 or 2; other rows do nothing) scrolling
  /// `text` from position 0. `direction` 0 moves left; `speed` is the step delay in ms
  /// (at least 10).
  [[nodiscard]] ResultCode StartScroll(std::size_t device, std::string_view text,
                                       std::uint8_t row, std::uint8_t direction,
                                       std::int32_t speed);

 private:
  // REQUIRES record.mutex held.
  ResultCode WriteLocked(DeviceRecord& record, std::string_view bytes) POS_REQUIRES(record.mutex);
  void RunWorker(std::size_t device, std::uint8_t row);
  // One step of a worker: draws the frame and moves the position. Returns the position
  // drawn (the extra wait of the step), or -1 when the row is not scrolling.
  int DrawStep(DeviceRecord& record, std::uint8_t row) POS_REQUIRES(record.mutex);
  void WrapPosition(DeviceRecord& record, std::uint8_t row) POS_REQUIRES(record.mutex);

  DeviceConnections& connections_;
  Clock& clock_;
};
