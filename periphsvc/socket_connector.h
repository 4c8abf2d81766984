// The network connector that both platforms' socket links share: resolve the printer's host
// name, try each address in turn until one connects or the whole wait is spent, and wrap the
// connected socket in the platform's link.
//
// Included by the platform files after their socket headers (netdb.h, ws2tcpip.h), which
// declare addrinfo for it. `Sockets` gives: `Handle` (owns a socket), `Link` (a NetworkLink
// made from a Handle), `kUnreachable` and `kTimedOut` (the platform's error numbers),
// `Start()` (0 or an error number) and `ConnectOne(address, deadline, Handle*)` (0 or an
// error number).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "periphsvc/network_link.h"

inline int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

template <typename Sockets>
class SocketConnector final : public NetworkConnector {
 public:
  ResultCode Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds wait,
                     std::unique_ptr<NetworkLink>* link) override {
    if (const int error = Sockets::Start()) return OsError(error);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
      return OsError(Sockets::kUnreachable);
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, &freeaddrinfo);
    int error = Sockets::kUnreachable;
    for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
      typename Sockets::Handle connected;
      error = Sockets::ConnectOne(*address, deadline, &connected);
      if (error == 0) {
        *link = std::make_unique<typename Sockets::Link>(std::move(connected));
        return kSuccess;
      }
      if (error == Sockets::kTimedOut) break;  // the whole wait is spent
    }
    return OsError(error);
  }
};
