// Windows printer ports on the network: a printer on a Standard TCP/IP port is reached at
// the host and port number the port monitor keeps for that port in the registry. Windows
// only (tcpip_port_windows.cc); on Linux the device URI carries the address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TcpIpAddress {
  std::string host;  // the host name the port names, else its IP address
  std::uint16_t port = 0;
};

/// The address of the Standard TCP/IP port `port_name` when that port sends raw bytes
/// (protocol RAW, not LPR); none when there is no such port, it speaks LPR, or its entry
/// lacks a host or a valid port number.
[[nodiscard]] std::optional<TcpIpAddress> RawTcpIpPortAddress(const std::string& port_name);
