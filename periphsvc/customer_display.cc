/*
 * Turns text into cursor-positioned frames and sends them, either once for a caller or step by
 * step from worker threads that scroll a row. Both paths end in WriteLocked, which brackets the
 * bytes with a one-operation open and close, so a display that StartScroll has claimed stays open
 * between frames. StartScroll hands a worker its text, position, delay and direction through the
 * row's ScrollRow, under the record's lock. The worker draws, pauses, wraps the position and
 * pauses again; an emptied text puts it to sleep, and stopping_ ends it.
 */
#include "periphsvc/customer_display.h"

#include <algorithm>

#include "periphsvc/escpos_format.h"

namespace {

using display_format::kColumns;

constexpr char kBlank = ' ';

// The result is a 1-based column within 1 to kColumns. Eleven characters in 20 columns start at
// (20 - 11) / 2 + 1 = 5 when centred and at 21 - 11 = 10 when right-aligned. A text too long for
// the row (25 characters, right: -4) or empty (right: 21) falls back to column 1.
int ColumnFor(std::size_t length, DisplayMode mode, int column) {
  const int l = static_cast<int>(std::min<std::size_t>(length, 0xFFFF));
  if (mode == DisplayMode::kCenter) column = (kColumns - l) / 2 + 1;
  if (mode == DisplayMode::kRight) column = kColumns + 1 - l;
  if (column < 1 || column > kColumns) column = 1;
  return column;
}

}  // namespace

std::string DisplayFrame(std::string_view text, std::uint8_t row, DisplayMode mode, int column) {
  column = ColumnFor(text.size(), mode, column);
  // ColumnFor keeps the column within the row, so there is room for at least one character; column
  // 10 leaves 11.
  const std::size_t count = std::min<std::size_t>(text.size(), kColumns + 1 - column);
  std::string frame(display_format::kMoveCursor);
  if (mode == DisplayMode::kScrollFrame) {
    frame += '\x01';
    frame += static_cast<char>(row);
    // The cursor goes to column 1 and blanks fill the whole row, so each frame also overwrites
    // what the previous one left there.
    frame.append(kColumns, kBlank);
    // The text goes behind the four bytes of cursor command, column and row: column 20 is offset
    // 23, the frame's last byte. As many bytes are replaced as inserted, so the length does not
    // change.
    frame.replace(4 + column - 1, count, text.substr(0, count));
  } else {
    frame += static_cast<char>(column);
    frame += static_cast<char>(row);
    frame += text.substr(0, count);
  }
  return frame;
}

std::string ScrollFrameAt(std::string_view text, std::uint8_t row, std::uint16_t position) {
  if (position < kColumns) {
    return DisplayFrame(text, row, DisplayMode::kScrollFrame, kColumns - position);
  }
  // Once the text has reached column 1, its head is cut instead: position 22 drops three
  // characters. The cap at the text's size matters because substr throws for a start beyond the
  // end; at the cap the row is blank.
  const std::size_t from = std::min<std::size_t>(position - (kColumns - 1), text.size());
  return DisplayFrame(text.substr(from), row, DisplayMode::kScrollFrame, 1);
}

// The close runs even after a failed open or write, and the first failure is the one returned.
ResultCode CustomerDisplay::WriteLocked(DeviceRecord& record, std::string_view bytes) {
  ResultCode result = connections_.OpenDevice(record, ClaimLevel::kOneOperation);
  if (result == kSuccess) result = connections_.WriteDevice(record, bytes);
  ResultCode closed = connections_.CloseDevice(record, ClaimLevel::kOneOperation);
  return result != kSuccess ? result : closed;
}

ResultCode CustomerDisplay::WriteDisplay(std::size_t device, std::string_view text,
                                         std::uint8_t row, DisplayMode mode, int column) {
  DeviceRecord& record = connections_.table().at(device);
  MutexLock lock(record.mutex);
  return WriteLocked(record, DisplayFrame(text, row, mode, column));
}

ResultCode CustomerDisplay::ClearDisplay(std::size_t device) {
  DeviceRecord& record = connections_.table().at(device);
  MutexLock lock(record.mutex);
  return WriteLocked(record, std::string_view(&display_format::kClear, 1));
}

// Needs no notification: a worker in the middle of a pause finds the text empty on its next pass.
// The display is neither cleared nor closed.
void CustomerDisplay::StopScrolling(std::size_t device) {
  DeviceRecord& record = connections_.table().at(device);
  MutexLock lock(record.mutex);
  for (ScrollRow& row : record.rows) row.text.clear();
}

ResultCode CustomerDisplay::StartScroll(std::size_t device, std::string_view text, std::uint8_t row,
                                        std::uint8_t direction, std::int32_t speed) {
  if (row != 1 && row != 2) return kSuccess;
  DeviceRecord& record = connections_.table().at(device);
  bool start_worker = false;
  {
    MutexLock lock(record.mutex);
    // An open display is closed and opened again as claimed. On failure the row keeps its former
    // text and position.
    ResultCode result = connections_.OpenDevice(record, ClaimLevel::kClaimed);
    if (result != kSuccess) return result;
    ScrollRow& scroll = record.rows[row - 1];
    // Only the low 16 bits of the speed count, and the minimum is applied after that: 5 gives 10
    // ms, and so does 65541.
    const auto delay = static_cast<std::uint16_t>(speed);
    scroll.delay_ms = std::max(delay, kMinimumStepDelayMs);
    scroll.position = 0;
    scroll.direction = direction;
    scroll.text = text;
    // The flag is never reset, so later calls reuse the row's worker instead of adding a second
    // thread.
    start_worker = !scroll.worker_started;
    scroll.worker_started = true;
  }
  wake_[device].NotifyAll();  // a sleeping worker draws the new text at once
  if (start_worker && !stopping_) {
    workers_.emplace_back([this, &record, device, row] { RunWorker(record, device, row); });
  }
  return kSuccess;
}

void CustomerDisplay::StopWorkers() {
  stopping_ = true;
  // Without workers there is nothing to wake; nor is the table looked at, so the end of the
  // service does not wait for a start-up enumeration that a hung print server holds.
  if (workers_.empty()) return;
  for (std::size_t device = 0; device < wake_.size(); ++device) {
    // Taking the lock orders the flag before a worker's next look at it.
    { MutexLock lock(connections_.table().at(device).mutex); }
    wake_[device].NotifyAll();
  }
  // Joined with no record lock held, since a worker must take its record's lock again to leave its
  // wait.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

int CustomerDisplay::DrawStep(DeviceRecord& record, std::uint8_t row) {
  ScrollRow& scroll = record.rows[row - 1];
  if (scroll.text.empty()) return -1;
  const std::uint16_t p = scroll.position;
  // A worker ignores the results of its frames.
  (void)WriteLocked(record, ScrollFrameAt(scroll.text, row, p));
  // Moving right from position 0 wraps to 65535, which WrapPosition then turns into the last
  // position.
  scroll.position = static_cast<std::uint16_t>(scroll.direction == 0 ? p + 1 : p - 1);
  return p;
}

void CustomerDisplay::WrapPosition(DeviceRecord& record, std::uint8_t row) {
  ScrollRow& scroll = record.rows[row - 1];
  // The last position shows the row blank, the text having just left it: 5 + 20 - 1 = 24 for five
  // characters. Moving left, 25 becomes 0; moving right, 65535 becomes 24.
  const std::size_t last = scroll.text.size() + kColumns - 1;
  if (scroll.position > last) {
    scroll.position = static_cast<std::uint16_t>(scroll.direction == 0 ? 0 : last);
  }
}

bool CustomerDisplay::Pause(DeviceRecord& record, std::size_t device,
                            std::chrono::milliseconds pause) {
  // Fixed once, so a wake-up in between leaves only the rest of the pause to wait.
  const auto deadline = std::chrono::steady_clock::now() + pause;
  // Notifications for other rows or texts do not shorten the pause.
  while (!stopping_ && wake_[device].WaitUntil(record.mutex, deadline)) {
  }
  return !stopping_;
}

void CustomerDisplay::RunWorker(DeviceRecord& record, std::size_t device, std::uint8_t row) {
  MutexLock lock(record.mutex);
  for (;;) {
    // A row without a text costs nothing until StartScroll gives it one.
    while (!stopping_ && record.rows[row - 1].text.empty()) wake_[device].Wait(record.mutex);
    if (stopping_) return;
    const int drawn = DrawStep(record, row);
    // Read before the pauses, which release the lock: a StartScroll in between may replace the
    // text and delay, and its delay then counts from the next step. A step lasts position plus
    // delay, so 29 ms at position 19 with a delay of 10.
    const std::uint16_t delay = record.rows[row - 1].delay_ms;
    if (!Pause(record, device, std::chrono::milliseconds(drawn))) return;
    WrapPosition(record, row);
    if (!Pause(record, device, std::chrono::milliseconds(delay))) return;
  }
}
