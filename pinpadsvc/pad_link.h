// Everything that talks to the pad: opening a port with the pad's line settings, the
// framed exchange with its ACK/NAK/EOT answer and reply under deadlines, the six messages,
// and the search over ports and baud rates.
//
// Single-threaded; every wait is a loop of short port reads (10 ms time-outs) that tests
// its PadClock deadline after each read. After a failure the port stays open and the next
// exchange drains whatever the pad still sends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/result_code.h"
#include "foundation/serial_port.h"
#include "pinpadsvc/pad_clock.h"
#include "pinpadsvc/pad_format.h"

/// An open pad port; null is "none".
using PadPort = std::unique_ptr<SerialPort>;

struct FoundPad {
  std::uint32_t port = 0;
  std::uint32_t baud = 0;
};

class PadLink {
 public:
  /// `ports` and `clock` must outlive the link.
  PadLink(SerialPorts& ports, Clock& clock) : ports_(ports), clock_(clock) {}

  /// Opens COM<port mod 65536> exclusively with 7E1 at `baud` and 10 ms time-outs. On
  /// failure nothing stays open and the result is 0x10000 + errno.
  [[nodiscard]] ResultCode OpenPadPort(std::uint32_t port, std::uint32_t baud, PadPort* opened);
  /// Releases the port (none gives 0); it becomes none.
  [[nodiscard]] ResultCode ClosePadPort(PadPort* port);

  /// Sends the check frame; on failure also the single byte 0C.
  [[nodiscard]] ResultCode CheckPad(SerialPort* port);
  [[nodiscard]] ResultCode ShowPadText(SerialPort* port, std::string_view text);
  /// Engine select, PIN request and, whatever happened, the transaction end. On success
  /// `pin_result` holds the PIN data (key serial number, then the 16-character PIN block).
  /// An empty `engine` selects engine "0".
  [[nodiscard]] ResultCode RequestPin(SerialPort* port, std::string_view account,
                                      std::string_view dc_mark, std::uint32_t amount,
                                      std::string_view engine, std::string* pin_result);
  [[nodiscard]] ResultCode LoadPadKey(SerialPort* port, std::string_view key, std::string_view ksn);

  /// Tries `first_port` alone, or every present port of COM0 to COM63 when it is 0, at
  /// each search baud rate; calls `found` at once for the first rate that opens and
  /// checks. 0 when at least one pad was found, else 8.
  [[nodiscard]] ResultCode SearchPads(std::uint32_t first_port,
                                      const std::function<void(const FoundPad&)>& found);

  /// One framed exchange. `reply_seconds` 0 means 3; `reply` null means no reply is read.
  [[nodiscard]] ResultCode PadExchange(SerialPort* port, Framing framing, std::string_view payload,
                                       std::uint32_t reply_seconds, std::string* reply);

 private:
  [[nodiscard]] ResultCode Drain(SerialPort& port);
  [[nodiscard]] ResultCode ReadAnswer(SerialPort& port);
  [[nodiscard]] ResultCode ReadReply(SerialPort& port, Framing framing, std::uint32_t reply_seconds,
                                     std::string* reply);

  SerialPorts& ports_;
  Clock& clock_;
};

/// "COM<n>" for a port number, taken modulo 65536.
[[nodiscard]] std::string PadPortName(std::uint32_t port);
