// A short TCP connection to a network receipt printer, for its real-time status. The real
// one (network_link.cc) runs on the foundation's TCP stream; tests put fakes behind these.
//
// Failures are 0x10000 + a socket error (errno, or the Winsock error): ETIMEDOUT when a
// deadline passes, ECONNRESET when the printer closes the connection, EHOSTUNREACH when its
// name does not resolve.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/result_code.h"

/// One open connection; destroying it closes it.
class NetworkLink {
 public:
  virtual ~NetworkLink() = default;
  /// Sends all of `bytes` at once; a connection that cannot take them now fails.
  [[nodiscard]] virtual ResultCode Send(std::string_view bytes) = 0;
  /// Receives one byte, waiting at most `wait`.
  [[nodiscard]] virtual ResultCode ReceiveByte(std::chrono::milliseconds wait,
                                               std::uint8_t* byte) = 0;
};

class NetworkConnector {
 public:
  virtual ~NetworkConnector() = default;
  /// Connects to `host` (an address or a name the resolver knows) at `port`, trying its
  /// addresses until one answers within `wait` overall.
  [[nodiscard]] virtual ResultCode Connect(const std::string& host, std::uint16_t port,
                                           std::chrono::milliseconds wait,
                                           std::unique_ptr<NetworkLink>* link) = 0;
};

/// TCP over the platform's sockets, its waits measured on `clock`, which must outlive it.
std::unique_ptr<NetworkConnector> CreateSocketConnector(Clock& clock);
