// Placeholder until the termios backend lands.
#include <cerrno>

#include "foundation/serial_port.h"

namespace {
// Both calls return OsError(ENOSYS) and ignore their output pointers, so a caller's port or list
// keeps the value it had before the call.
class NoPorts final : public SerialPorts {
 public:
  ResultCode Open(std::string_view, PortShare, std::unique_ptr<SerialPort>*) override {
    return OsError(ENOSYS);
  }
  ResultCode ListPresent(std::vector<PresentPort>*) override { return OsError(ENOSYS); }
};
}  // namespace

std::unique_ptr<SerialPorts> CreateTermiosPorts() { return std::make_unique<NoPorts>(); }
