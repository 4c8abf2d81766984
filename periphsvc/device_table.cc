/*
 * Keeps the device records in a fixed array whose first count_ slots are in use. An enumeration
 * calls MarkAllUnseen and then RegisterDevice for what it finds, which sets the unseen count back
 * to 0; FindDevice returns only records at 0. A slot keeps its index but may pass to another
 * device once it is stale.
 */
#include "periphsvc/device_table.h"

void DeviceTable::MarkAllUnseen() {
  for (std::size_t i = 0; i < count_; ++i) {
    DeviceRecord& record = records_[i];
    // Stopping at the limit lets RegisterDevice test for a stale slot by equality.
    if (record.unseen_count < kUnseenLimit) ++record.unseen_count;
  }
}

std::optional<std::size_t> DeviceTable::RegisterDevice(std::string_view name,
                                                       std::string_view description,
                                                       DeviceKind kind, std::string_view type,
                                                       Transport transport) {
  std::optional<std::size_t> match;
  std::optional<std::size_t> stale;
  for (std::size_t i = 0; i < count_; ++i) {
    DeviceRecord& record = records_[i];
    MutexLock lock(record.mutex);
    if (record.name == name && record.kind == kind) {
      match = i;
      break;
    }
    // The search goes on after a stale slot because a match further down takes precedence. An open
    // record is not reused, as its handle belongs to the former device.
    if (record.unseen_count == kUnseenLimit && !record.IsOpen()) stale = i;
  }
  std::size_t index;
  if (match) {
    index = *match;
  } else if (stale) {
    index = *stale;
  } else if (count_ < kCapacity) {
    index = count_++;
  } else {
    return std::nullopt;
  }
  DeviceRecord& record = records_[index];
  MutexLock lock(record.mutex);
  record.name = name;
  record.description = description;
  record.kind = kind;
  record.type = type;
  record.transport = transport;
  record.unseen_count = 0;
  record.claim_level = ClaimLevel::kClaimed;
  // A port device never reads a profile: it must not inherit the former printer's bytes.
  if (!match) record.init_sequence.clear();
  // Stops any scrolling, but worker_started stays set, so the row's existing worker serves the
  // next StartScroll. An open handle is left as it is.
  for (ScrollRow& row : record.rows) row.text.clear();
  return index;
}

bool DeviceTable::Knows(std::string_view name, DeviceKind kind) {
  for (std::size_t i = 0; i < count_; ++i) {
    DeviceRecord& record = records_[i];
    MutexLock lock(record.mutex);
    if (record.name == name && record.kind == kind) return true;
  }
  return false;
}

std::optional<std::size_t> DeviceTable::FindDevice(std::string_view name) {
  for (std::size_t i = 0; i < count_; ++i) {
    DeviceRecord& record = records_[i];
    MutexLock lock(record.mutex);
    if (record.unseen_count == 0 && record.name == name) return i;
  }
  return std::nullopt;
}
