// NetworkLink over POSIX sockets: non-blocking, every wait a poll(2) with a deadline.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "periphsvc/network_link.h"
#include "periphsvc/socket_connector.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// Owns a socket descriptor.
class SocketFd {
 public:
  explicit SocketFd(int fd = -1) : fd_(fd) {}
  SocketFd(SocketFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The swap leaves the old descriptor in `other`, whose destructor closes it, so assignment
  // neither leaks a socket nor closes one twice.
  SocketFd& operator=(SocketFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Waits for `events` on `fd` until `deadline`: 0, ETIMEDOUT or the poll's errno.
int WaitFor(int fd, short events, steady_clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    // The remaining time is worked out on every pass, so a signal that interrupts the poll (EINTR)
    // restarts the wait without moving the deadline.
    const int ready = poll(&entry, 1, RemainingMs(deadline));
    // POLLERR and POLLHUP count as ready too, so 0 promises only that the wait is over; the caller
    // learns of a socket error from its next call.
    if (ready > 0) return 0;
    if (ready == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

class SocketLink final : public NetworkLink {
 public:
  explicit SocketLink(SocketFd socket) : socket_(std::move(socket)) {}

  ResultCode Send(std::string_view bytes) override {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would by
    // default end the process.
    const ssize_t sent = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) return OsError(errno == EAGAIN ? ETIMEDOUT : errno);
    // A partial send is a failure because the rest is not retried: if 2 of 3 bytes are taken,
    // those 2 are already queued and the caller still gets ETIMEDOUT.
    if (static_cast<std::size_t>(sent) != bytes.size()) return OsError(ETIMEDOUT);
    return kSuccess;
  }

  ResultCode ReceiveByte(milliseconds wait, std::uint8_t* byte) override {
    // Fixed once before the loop, so a wakeup that yields no byte (EINTR or EAGAIN) waits only for
    // what is left of `wait`.
    const auto deadline = steady_clock::now() + wait;
    for (;;) {
      if (int error = WaitFor(socket_.get(), POLLIN, deadline)) return OsError(error);
      const ssize_t got = recv(socket_.get(), byte, 1, 0);
      if (got == 1) return kSuccess;
      if (got == 0) return OsError(ECONNRESET);
      if (errno != EINTR && errno != EAGAIN) return OsError(errno);
    }
  }

 private:
  SocketFd socket_;
};

// One address: a non-blocking connect finished by a wait for writability.
int ConnectOneAddress(const addrinfo& address, steady_clock::time_point deadline,
                      SocketFd* connected) {
  SocketFd socket_fd(socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol));
  if (socket_fd.get() < 0) return errno;
  if (connect(socket_fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    if (int error = WaitFor(socket_fd.get(), POLLOUT, deadline)) return error;
    int error = 0;
    socklen_t length = sizeof(error);
    // Writability says only that the connect has ended, not how. SO_ERROR holds the outcome, such
    // as ECONNREFUSED, and a socket with an error there must not reach `connected`.
    if (getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  *connected = std::move(socket_fd);
  return 0;
}

// What the shared connector needs of this platform.
struct PosixSockets {
  using Handle = SocketFd;
  using Link = SocketLink;
  static constexpr int kUnreachable = EHOSTUNREACH;
  static constexpr int kTimedOut = ETIMEDOUT;
  static int Start() { return 0; }
  static constexpr auto ConnectOne = &ConnectOneAddress;
};

}  // namespace

std::unique_ptr<NetworkConnector> CreateSocketConnector() {
  return std::make_unique<SocketConnector<PosixSockets>>();
}
