/*
 * Combines the spooler's status word with what the printer reports of itself, and renders the
 * result as words. Both queries open the device for one operation, ask, and close it again before
 * returning, including when the open failed.
 */
#include "periphsvc/printer_state.h"

#include <array>
#include <optional>

#include "foundation/printer_status.h"

namespace {
// The position is the bit number, so the order must not change: entry 0 is " paused", entry 7 "
// offline".
constexpr std::array<const char*, 25> kStatusWords = {
    " paused",        " error",      " pending_deletion",
    " paper_jam",     " paper_out",  " manual_feed",
    " paper_problem", " offline",    " io_active",
    " busy",          " printing",   " output_bin_full",
    " not_available", " waiting",    " processing",
    " initializing",  " warming_up", " toner_low",
    " no_toner",      " page_punt",  " user_intervention",
    " out_of_memory", " door_open",  " server_unknown",
    " power_save",
};
constexpr char kReady[] = " ready";
}  // namespace

std::string StatusWords(std::uint32_t status) {
  if (status == 0) return kReady;
  std::string words;
  // Status 0x12 has bits 1 and 4 set and gives " error paper_out". Bits from 25 up have no word,
  // so a status with only those gives an empty string, not " ready".
  for (std::size_t bit = 0; bit < kStatusWords.size(); ++bit) {
    if (status & (1u << bit)) words += kStatusWords[bit];
  }
  return words;
}

ResultCode QueryPrinterState(DeviceConnections& connections, DeviceRecord& record,
                             std::string* state) {
  state->clear();
  ResultCode result = connections.OpenDevice(record, ClaimLevel::kOneOperation);
  if (result != kSuccess) {
    (void)connections.CloseDevice(record, ClaimLevel::kOneOperation);
    return result;
  }
  if (record.kind == DeviceKind::kSpoolerPrinter && record.printer) {
    std::uint32_t status = 0;
    result = record.printer->GetStatus(&status);
    if (result == kSuccess) {
      bool online = true;
      // The online flag is consulted only when the spooler reports nothing; if that query fails,
      // the status stays 0.
      if (status == 0 && record.printer->GetOnline(&online) == kSuccess && !online) {
        status = printer_status::kOffline;
      }
      // Or-ing merges the two sources, so a state reported by both appears as one word.
      status |= ReportedStatusBits(connections.AskPrinter(record));
      *state = StatusWords(status);
    }
  }
  (void)connections.CloseDevice(record, ClaimLevel::kOneOperation);
  return result;
}

std::string QueryDrawerState(DeviceConnections& connections, DeviceRecord& record) {
  // Stays empty both when the open fails and when no usable answer arrives; either way the result
  // is the unknown word.
  std::optional<bool> open;
  if (connections.OpenDevice(record, ClaimLevel::kOneOperation) == kSuccess) {
    open = DrawerOpen(connections.AskPrinter(record), record.status_settings.drawer_polarity);
  }
  (void)connections.CloseDevice(record, ClaimLevel::kOneOperation);
  if (!open) return kDrawerUnknownWord;
  return *open ? kDrawerOpenWord : kDrawerClosedWord;
}
