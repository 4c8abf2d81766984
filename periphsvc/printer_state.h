// Printer state words from the spooler's status word and, for network receipt printers,
// from what the printer reports of itself; the cash drawer's state from the same source.
#pragma once

#include <cstdint>
#include <string>

#include "periphsvc/device_connections.h"

/// " ready" for 0; else the word of every set bit of the status word table, in table
/// order, each with its leading blank (" paused error").
[[nodiscard]] std::string StatusWords(std::uint32_t status);

inline constexpr char kDrawerOpenWord[] = "open";
inline constexpr char kDrawerClosedWord[] = "closed";
inline constexpr char kDrawerUnknownWord[] = "unknown";

/// Fills `state` with the state words of a spooler printer; empty (and success) for any
/// other device. A status of 0 reads offline while the printer reports offline. A network
/// receipt printer that answers adds the words of what it reports (offline, door_open,
/// paper_out, paper_problem for paper near end, error); one that does not adds nothing.
/// REQUIRES record.mutex held by the caller.
[[nodiscard]] ResultCode QueryPrinterState(DeviceConnections& connections, DeviceRecord& record,
                                           std::string* state) POS_REQUIRES(record.mutex);

/// "open" or "closed" from a network receipt printer's drawer signal under its profile's
/// polarity; "unknown" for any other device, a printer that does not answer in time, one
/// the spooler is sending a job to, and one that cannot be opened.
/// REQUIRES record.mutex held by the caller.
[[nodiscard]] std::string QueryDrawerState(DeviceConnections& connections, DeviceRecord& record)
    POS_REQUIRES(record.mutex);
