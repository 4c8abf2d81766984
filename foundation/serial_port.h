// Serial ports: termios on Linux behind a small interface, so tests use pseudo-terminals
// or a scripted fake. Windows-style time-outs are kept and met with poll(2) deadlines.
//
// Every failure is 0x10000 + an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/result_code.h"

enum class Parity : std::uint8_t { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits : std::uint8_t { kOne, kOnePointFive, kTwo };

struct LineSettings {
  std::uint32_t baud = 9600;
  std::uint8_t data_bits = 8;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool parity_check = false;  // check parity of received bytes
  bool rts_cts = false;       // hardware flow control
  bool xon_xoff = false;      // software flow control
  bool dtr_on = true;         // DTR raised while open
  bool rts_on = true;         // RTS raised while open (without RTS/CTS flow control)
};

/// COMMTIMEOUTS in milliseconds, with their Windows meaning: a read returns when the
/// buffer is full, when `read_total_multiplier * length + read_total_constant` has passed,
/// or when `read_interval` passes between two bytes after the first one. All zero = block.
struct PortTimeouts {
  std::uint32_t read_interval = 0;
  std::uint32_t read_total_multiplier = 0;
  std::uint32_t read_total_constant = 0;
  std::uint32_t write_total_multiplier = 0;
  std::uint32_t write_total_constant = 0;
};

/// One open port. Destroying it releases the port for other programs.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  [[nodiscard]] virtual ResultCode GetSettings(LineSettings* settings) = 0;
  /// Applies the settings. A pseudo-terminal that refuses some of them (7 data bits,
  /// parity) is accepted as it is: real ports take them.
  [[nodiscard]] virtual ResultCode SetSettings(const LineSettings& settings) = 0;
  [[nodiscard]] virtual ResultCode SetTimeouts(const PortTimeouts& timeouts) = 0;
  /// Reads up to `length` bytes within the time-outs; `*got` may be 0 (time-out).
  [[nodiscard]] virtual ResultCode Read(void* buffer, std::size_t length, std::size_t* got) = 0;
  /// Writes `length` bytes, or fails; `*written` tells how many went out.
  [[nodiscard]] virtual ResultCode Write(const void* data, std::size_t length,
                                         std::size_t* written) = 0;
};

enum class PortShare : std::uint8_t { kExclusive, kShared };

/// A port that is present, as device listing shows it.
struct PresentPort {
  std::string name;           // "COM3"
  std::string friendly_name;  // "<description> (COM3)"
  std::string device;         // the device path it resolves to
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  /// Opens "COMn" (resolved through the ports folder) or a device path, in raw mode. An
  /// exclusive open of a port that another opener holds fails (EBUSY), and so does a
  /// shared open of a port held exclusively; shared opens coexist. An exclusive open
  /// starts with an empty input buffer. A path that is not a terminal fails (ENOTTY).
  [[nodiscard]] virtual ResultCode Open(std::string_view name, PortShare share,
                                        std::unique_ptr<SerialPort>* port) = 0;
  /// The present ports, ordered by COM number.
  [[nodiscard]] virtual ResultCode ListPresent(std::vector<PresentPort>* ports) = 0;
};

/// termios ports; COM names resolve through the folder named by POS_PORTS_DIR (symlinks
/// COM1, COM2, ...), falling back to COMn = /dev/ttyS(n-1).
std::unique_ptr<SerialPorts> CreateTermiosPorts();

/// The platform's ports: termios on Linux, the communications API on Windows.
std::unique_ptr<SerialPorts> CreateSystemPorts();

/// The device path that "COMn" (or "\\.\COMn") names; other names are returned unchanged.
[[nodiscard]] std::string ResolvePortName(std::string_view name);
