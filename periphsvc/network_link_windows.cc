// NetworkLink over Winsock: non-blocking sockets, every wait a WSAPoll with a deadline.
// Failures are 0x10000 + the socket error: WSAETIMEDOUT when a deadline passes,
// WSAECONNRESET when the printer closes the connection.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <utility>

#include "periphsvc/network_link.h"
#include "periphsvc/socket_connector.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Winsock is started once for the life of the process.
bool StartWinsock() {
  // The local static runs WSAStartup on the first call only, even with several threads calling,
  // and keeps the outcome: after a failed start each later call returns false without trying
  // again.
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
  // The swap leaves the old socket in `other`, whose destructor closes it, so each handle is
  // closed by exactly one owner.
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

// Waits for `events` on `socket` until `deadline`: 0, WSAETIMEDOUT or the poll's error.
int WaitFor(SOCKET socket, short events, steady_clock::time_point deadline) {
  WSAPOLLFD entry{socket, events, 0};
  const int ready = WSAPoll(&entry, 1, RemainingMs(deadline));
  // Error and hang-up events make the count positive too, so 0 means the wait is over, not that
  // the socket is healthy; the call that follows reports the error.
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
      // On a non-blocking socket WSAEWOULDBLOCK means the send buffer has no room now. Send does
      // not wait for room, so this is reported as a timeout, as is a partial send below.
      return OsError(error == WSAEWOULDBLOCK ? WSAETIMEDOUT : error);
    }
    if (static_cast<std::size_t>(sent) != bytes.size()) return OsError(WSAETIMEDOUT);
    return kSuccess;
  }

  ResultCode ReceiveByte(milliseconds wait, std::uint8_t* byte) override {
    // Fixed before the loop, so a poll that reports ready while recv still finds nothing
    // (WSAEWOULDBLOCK) does not start the full `wait` over again.
    const auto deadline = steady_clock::now() + wait;
    for (;;) {
      if (int error = WaitFor(socket_.get(), POLLRDNORM, deadline)) return OsError(error);
      const int got = recv(socket_.get(), reinterpret_cast<char*>(byte), 1, 0);
      if (got == 1) return kSuccess;
      if (got == 0) return OsError(WSAECONNRESET);
      const int error = WSAGetLastError();
      // Winsock keeps its errors apart from errno, so WSAGetLastError must be read straight after
      // the failing call, before another socket call can replace the value.
      if (error != WSAEWOULDBLOCK) return OsError(error);
    }
  }

 private:
  SocketHandle socket_;
};

// One address: a non-blocking connect finished by a wait for writability.
int ConnectOneAddress(const addrinfo& address, steady_clock::time_point deadline,
                      SocketHandle* connected) {
  SocketHandle socket_handle(socket(address.ai_family, address.ai_socktype, address.ai_protocol));
  if (socket_handle.get() == INVALID_SOCKET) return WSAGetLastError();
  u_long non_blocking = 1;
  // This must come before connect: on a blocking socket connect itself would wait, and `deadline`
  // would have no effect on it.
  if (ioctlsocket(socket_handle.get(), FIONBIO, &non_blocking) != 0) return WSAGetLastError();
  if (connect(socket_handle.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    const int error = WSAGetLastError();
    // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, where POSIX uses
    // EINPROGRESS; other errors are final.
    if (error != WSAEWOULDBLOCK) return error;
    if (int wait_error = WaitFor(socket_handle.get(), POLLWRNORM, deadline)) return wait_error;
    int result = 0;
    int length = sizeof result;
    // The end of the wait does not tell success from failure; SO_ERROR does, and only a zero there
    // lets the socket move to `connected`.
    if (getsockopt(socket_handle.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result),
                   &length) != 0) {
      return WSAGetLastError();
    }
    if (result != 0) return result;
  }
  *connected = std::move(socket_handle);
  return 0;
}

// What the shared connector needs of this platform.
struct WinsockSockets {
  using Handle = SocketHandle;
  using Link = SocketLink;
  static constexpr int kUnreachable = WSAEHOSTUNREACH;
  static constexpr int kTimedOut = WSAETIMEDOUT;
  // StartWinsock keeps only a yes or no, so any startup failure is reported under this one code.
  static int Start() { return StartWinsock() ? 0 : WSASYSNOTREADY; }
  static constexpr auto ConnectOne = &ConnectOneAddress;
};

}  // namespace

std::unique_ptr<NetworkConnector> CreateSocketConnector() {
  return std::make_unique<SocketConnector<WinsockSockets>>();
}
