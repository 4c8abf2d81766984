// Printer state words from the spooler's status word.
#pragma once

#include <cstdint>
#include <string>

#include "periphsvc/device_connections.h"

/// " ready" for 0; else the word of every set bit of the status word table, in table
/// order, each with its leading blank (" paused error").
[[nodiscard]] std::string StatusWords(std::uint32_t status);

/// Fills `state` with the state words of a spooler printer; empty (and success) for any
/// other device. A status of 0 reads offline while the printer reports offline.
/// REQUIRES record.mutex held by the caller.
[[nodiscard]] ResultCode QueryPrinterState(DeviceConnections& connections, DeviceRecord& record,
                                           std::string* state) POS_REQUIRES(record.mutex);
