// Placeholder until the ports folder resolution lands.
#include "foundation/serial_port.h"

std::string ResolvePortName(std::string_view name) { return std::string(name); }
