// NetworkLink over Winsock: non-blocking sockets, every wait a WSAPoll with a deadline.
// Failures are 0x10000 + the socket error: WSAETIMEDOUT when a deadline passes,
// WSAECONNRESET when the printer closes the connection.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <utility>

#include "periphsvc/network_link.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Winsock is started once for the life of the process.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

/// Owns a socket.
class SocketHandle {
 public:
  explicit SocketHandle(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
  SocketHandle(SocketHandle&& other) noexcept
      : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept {
    std::swap(socket_, other.socket_);
    return *this;
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

int RemainingMs(steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `socket` until `deadline`: 0, WSAETIMEDOUT or the poll's error.
int WaitFor(SOCKET socket, short events, steady_clock::time_point deadline) {
  WSAPOLLFD entry{socket, events, 0};
  const int ready = WSAPoll(&entry, 1, RemainingMs(deadline));
  if (ready > 0) return 0;
  if (ready == 0) return WSAETIMEDOUT;
  return WSAGetLastError();
}

class SocketLink final : public NetworkLink {
 public:
  explicit SocketLink(SocketHandle socket) : socket_(std::move(socket)) {}

  ResultCode Send(std::string_view bytes) override {
    const int sent = send(socket_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      return OsError(error == WSAEWOULDBLOCK ? WSAETIMEDOUT : error);
    }
    if (static_cast<std::size_t>(sent) != bytes.size()) return OsError(WSAETIMEDOUT);
    return kSuccess;
  }

  ResultCode ReceiveByte(milliseconds wait, std::uint8_t* byte) override {
    const auto deadline = steady_clock::now() + wait;
    for (;;) {
      if (int error = WaitFor(socket_.get(), POLLRDNORM, deadline)) return OsError(error);
      const int got = recv(socket_.get(), reinterpret_cast<char*>(byte), 1, 0);
      if (got == 1) return kSuccess;
      if (got == 0) return OsError(WSAECONNRESET);
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return OsError(error);
    }
  }

 private:
  SocketHandle socket_;
};

// One address: a non-blocking connect finished by a wait for writability.
int ConnectOne(const addrinfo& address, steady_clock::time_point deadline,
               SocketHandle* connected) {
  SocketHandle socket_handle(socket(address.ai_family, address.ai_socktype, address.ai_protocol));
  if (socket_handle.get() == INVALID_SOCKET) return WSAGetLastError();
  u_long non_blocking = 1;
  if (ioctlsocket(socket_handle.get(), FIONBIO, &non_blocking) != 0) return WSAGetLastError();
  if (connect(socket_handle.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return error;
    if (int wait_error = WaitFor(socket_handle.get(), POLLWRNORM, deadline)) return wait_error;
    int result = 0;
    int length = sizeof result;
    if (getsockopt(socket_handle.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result),
                   &length) != 0) {
      return WSAGetLastError();
    }
    if (result != 0) return result;
  }
  *connected = std::move(socket_handle);
  return 0;
}

class SocketConnector final : public NetworkConnector {
 public:
  ResultCode Connect(const std::string& host, std::uint16_t port, milliseconds wait,
                     std::unique_ptr<NetworkLink>* link) override {
    if (!StartWinsock()) return OsError(WSASYSNOTREADY);
    const auto deadline = steady_clock::now() + wait;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
      return OsError(WSAEHOSTUNREACH);
    }
    std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    int error = WSAEHOSTUNREACH;
    for (const addrinfo* address = list.get(); address; address = address->ai_next) {
      SocketHandle connected;
      error = ConnectOne(*address, deadline, &connected);
      if (error == 0) {
        *link = std::make_unique<SocketLink>(std::move(connected));
        return kSuccess;
      }
      if (error == WSAETIMEDOUT) break;  // the whole wait is spent
    }
    return OsError(error);
  }
};

}  // namespace

std::unique_ptr<NetworkConnector> CreateSocketConnector() {
  return std::make_unique<SocketConnector>();
}
