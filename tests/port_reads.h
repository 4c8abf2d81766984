// Reading a serial port the way the services do, for tests of ports and port backends.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/serial_port.h"

/// Loops short reads until `count` bytes or a generous deadline; a failed read is a test
/// failure and ends the loop. The chunks the bytes come in may differ between ports.
std::string ReadFromPort(SerialPort& port, std::size_t count);
