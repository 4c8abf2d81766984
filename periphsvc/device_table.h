// The device table: receipt printers of the spooler and serial port devices (customer
// displays), with their open handles, claim levels, init sequences and scroll rows.
//
// Threading: the main thread registers, finds and lists records. Each record has a lock;
// a field that a scroll worker reads or writes (the handles, the claim level, the name,
// kind and transport, the scroll rows) is written only under it, and the workers read it
// only under it. Records are never removed, so a worker's reference stays valid.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "foundation/thread_annotations.h"
#include "periphsvc/realtime_status.h"

enum class DeviceKind : std::uint8_t { kNone = 0, kSpoolerPrinter = 1, kPortDevice = 3 };
enum class Transport : std::uint8_t { kNone = 0, kSpooler = 1, kSerialPort = 2 };

/// 0 = held open until released (claimed); 1 = opened for one operation.
enum class ClaimLevel : std::uint8_t { kClaimed = 0, kOneOperation = 1 };

inline constexpr char kPrinterType[] = "POSPrinter";
inline constexpr char kDisplayType[] = "LineDisplay";
inline constexpr std::uint8_t kUnseenLimit = 2;

/// What a scroll worker shows on one display row.
struct ScrollRow {
  std::string text;  // empty: the row is not drawn
  std::uint16_t position = 0;
  std::uint16_t delay_ms = 0;  // step delay, at least 10
  std::uint8_t direction = 0;  // 0 moves the text left, anything else right
  bool worker_started = false;
};

struct DeviceRecord {
  Mutex mutex;
  // The handle: at most one of these is set; "claimed" means one is.
  std::unique_ptr<Printer> printer POS_GUARDED_BY(mutex);
  std::unique_ptr<SerialPort> port POS_GUARDED_BY(mutex);
  std::string name POS_GUARDED_BY(mutex);
  std::string type;
  std::string description;
  std::string init_sequence POS_GUARDED_BY(mutex);       // sent at the start of every job
  StatusSettings status_settings POS_GUARDED_BY(mutex);  // from the profile, at every open
  std::uint16_t printable_width = 0;                     // dots; 0 = unknown, images are not scaled
  DeviceKind kind POS_GUARDED_BY(mutex) = DeviceKind::kNone;
  Transport transport POS_GUARDED_BY(mutex) = Transport::kNone;
  std::uint8_t unseen_count = 0;  // enumerations since the device was last seen, up to 2
  ClaimLevel claim_level POS_GUARDED_BY(mutex) = ClaimLevel::kClaimed;
  std::array<ScrollRow, 2> rows POS_GUARDED_BY(mutex);  // rows 1 and 2

  bool IsOpen() const POS_REQUIRES(mutex) { return printer != nullptr || port != nullptr; }
};

class DeviceTable {
 public:
  static constexpr std::size_t kCapacity = 64;

  std::size_t count() const { return count_; }
  DeviceRecord& at(std::size_t index) { return records_[index]; }

  /// Adds 1 to every record's unseen count below the limit (start of an enumeration).
  void MarkAllUnseen();
  /// The record of `name` and `kind` (or a stale slot, or a new one), refreshed as seen.
  /// A reused stale slot starts with an empty init sequence.
  /// nullopt when the table is full: the device is then not listed.
  std::optional<std::size_t> RegisterDevice(std::string_view name, std::string_view description,
                                            DeviceKind kind, std::string_view type,
                                            Transport transport);
  /// True when a record holds `name` and `kind` (seen lately or not): RegisterDevice would
  /// refresh it rather than take a slot.
  [[nodiscard]] bool Knows(std::string_view name, DeviceKind kind);
  /// The first record named exactly `name` that the latest enumeration saw.
  [[nodiscard]] std::optional<std::size_t> FindDevice(std::string_view name);

 private:
  std::array<DeviceRecord, kCapacity> records_;
  std::size_t count_ = 0;
};
