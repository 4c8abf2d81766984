// Opening a serial device the way the services talk to theirs: exclusively, with the line
// the device speaks, no hardware flow control, DTR and RTS raised, and one short time-out
// for every phase, so a read returns what has come at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/serial_port.h"

/// The line a device speaks. XON/XOFF is set as `xon_xoff` says, or kept as the port had it
/// when that is empty.
struct DeviceLine {
  std::uint32_t baud = 9600;
  std::uint8_t data_bits = 8;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool parity_check = false;
  std::optional<bool> xon_xoff;
};

/// `settings` (as the port had them) changed to speak `line`.
[[nodiscard]] inline LineSettings DeviceLineSettings(LineSettings settings,
                                                     const DeviceLine& line) {
  settings.baud = line.baud;
  settings.data_bits = line.data_bits;
  settings.parity = line.parity;
  settings.stop_bits = line.stop_bits;
  settings.parity_check = line.parity_check;
  settings.rts_cts = false;
  if (line.xon_xoff) settings.xon_xoff = *line.xon_xoff;
  settings.dtr_on = true;
  settings.rts_on = true;
  return settings;
}

/// Every time-out of a port `ms` milliseconds.
[[nodiscard]] constexpr PortTimeouts UniformTimeouts(std::uint32_t ms) {
  return PortTimeouts{ms, ms, ms, ms, ms};
}

/// Opens `name` exclusively, speaking `line`, with every time-out `timeout_ms`. On failure
/// the port is closed again and `*port` is left as it was.
[[nodiscard]] inline ResultCode OpenDevicePort(SerialPorts& ports, std::string_view name,
                                               const DeviceLine& line, std::uint32_t timeout_ms,
                                               std::unique_ptr<SerialPort>* port) {
  std::unique_ptr<SerialPort> fresh;
  ResultCode rc = ports.Open(name, PortShare::kExclusive, &fresh);
  LineSettings settings;
  if (rc == kSuccess) rc = fresh->GetSettings(&settings);
  if (rc == kSuccess) rc = fresh->SetSettings(DeviceLineSettings(settings, line));
  if (rc == kSuccess) rc = fresh->SetTimeouts(UniformTimeouts(timeout_ms));
  if (rc == kSuccess) *port = std::move(fresh);
  return rc;
}
