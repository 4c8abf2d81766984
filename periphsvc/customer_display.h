// Customer displays of 2 rows x 20 characters: positioned writes, clearing, and the
// scroll workers that run a text through a row.
//
// Threading: one worker thread per device and row, started by the first StartScroll for
// that row and stopped only by StopWorkers; it acts on its own device record. Every display
// operation (open, write, close) and every read or update of a row's scroll state runs under
// the record's lock, so the bytes of one frame and of one main-thread command never
// interleave. A row stops scrolling when its text is emptied; its worker then sleeps until
// StartScroll gives it a text again.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/thread_annotations.h"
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
  /// The table and connections must outlive this object.
  explicit CustomerDisplay(DeviceConnections& connections) : connections_(connections) {}
  /// Stops the workers.
  ~CustomerDisplay() { StopWorkers(); }
  CustomerDisplay(const CustomerDisplay&) = delete;
  CustomerDisplay& operator=(const CustomerDisplay&) = delete;

  /// Writes `text` on `row` of the device; a claimed display stays open.
  [[nodiscard]] ResultCode WriteDisplay(std::size_t device, std::string_view text, std::uint8_t row,
                                        DisplayMode mode, int column);
  /// Sends FF.
  [[nodiscard]] ResultCode ClearDisplay(std::size_t device);
  /// Empties both rows' scroll texts (stops their scrolling).
  void StopScrolling(std::size_t device);
  /// Claims the display and (re)starts `row` (1 or 2; other rows do nothing) scrolling
  /// `text` from position 0. `direction` 0 moves left; `speed` is the step delay in ms
  /// (at least 10).
  [[nodiscard]] ResultCode StartScroll(std::size_t device, std::string_view text, std::uint8_t row,
                                       std::uint8_t direction, std::int32_t speed);
  /// Ends every worker, within one wait (a frame being written is finished), and joins it.
  /// Main thread only; StartScroll starts no worker afterwards.
  void StopWorkers();

 private:
  // REQUIRES record.mutex held.
  ResultCode WriteLocked(DeviceRecord& record, std::string_view bytes) POS_REQUIRES(record.mutex);
  // Workers get their record from the main thread: the table is the main thread's to look up.
  void RunWorker(DeviceRecord& record, std::size_t device, std::uint8_t row);
  // One step of a worker: draws the frame and moves the position. Returns the position
  // drawn (the extra wait of the step), or -1 when the row is not scrolling.
  int DrawStep(DeviceRecord& record, std::uint8_t row) POS_REQUIRES(record.mutex);
  void WrapPosition(DeviceRecord& record, std::uint8_t row) POS_REQUIRES(record.mutex);
  // Waits `pause` with the record's lock released. False when the workers are stopping.
  bool Pause(DeviceRecord& record, std::size_t device, std::chrono::milliseconds pause)
      POS_REQUIRES(record.mutex);

  DeviceConnections& connections_;
  std::array<ConditionVariable, DeviceTable::kCapacity> wake_;  // one per device record
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;  // main thread only
};
