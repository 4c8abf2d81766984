// COM port names on Linux. "COMn" resolves through a ports folder of symlinks COM1, COM2,
// ... named by the environment variable POS_PORTS_DIR, falling back to the usual
// convention COMn = /dev/ttyS(n-1). ResolvePortName itself is declared in serial_port.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/result_code.h"
#include "foundation/serial_port.h"

inline constexpr const char* kPortsDirVariable = "POS_PORTS_DIR";
/// The highest COM number a name may carry.
inline constexpr unsigned kMaxComNumber = 999999;

/// n for "COMn" or "\\.\COMn" (any letter case, n from 1 without leading zeros);
/// nothing for any other name.
[[nodiscard]] std::optional<unsigned> ComPortNumber(std::string_view name);

/// The present ports, ordered by COM number; com_ports_posix.cc and com_ports_windows.cc say
/// what counts as present on each platform.
[[nodiscard]] ResultCode ListPresentPorts(std::vector<PresentPort>* ports);
