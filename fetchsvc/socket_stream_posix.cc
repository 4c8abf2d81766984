#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_stream.h"

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(static_cast<int>(fd_));
    fd_ = other.fd_;
    other.fd_ = kNoSocket;
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) close(static_cast<int>(fd_));
}

ResultCode WaitReady(SocketHandle fd, WaitFor what, Clock& clock,
                     std::chrono::milliseconds timeout) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  pollfd p{static_cast<int>(fd), static_cast<short>(what == WaitFor::kRead ? POLLIN : POLLOUT), 0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return kSuccess;  // readable, or an error that the next call reports
    if (n == 0) return fetchsvc::kRecvTimeout;
    if (errno != EINTR) return LastOsError();
  }
}

namespace {

// The host as a dotted address, else the first IPv4 address a lookup gives.
ResultCode Resolve(const std::string& host, in_addr* address) {
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return kSuccess;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return fetchsvc::kHostUnresolved;
  }
  *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return kSuccess;
}

ResultCode PendingSocketError(SocketHandle fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return LastOsError();
  return err == 0 ? kSuccess : OsError(err);
}

class TcpStream final : public ByteStream {
 public:
  TcpStream(Socket socket, Clock& clock, const NetworkTimeouts& timeouts)
      : socket_(std::move(socket)), clock_(clock), timeouts_(timeouts) {}

  ResultCode SendAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = send(static_cast<int>(socket_.fd()), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        ResultCode rc = WaitReady(socket_.fd(), WaitFor::kWrite, clock_, timeouts_.receive);
        if (rc == fetchsvc::kRecvTimeout) return OsError(ETIMEDOUT);
        if (rc != kSuccess) return rc;
      } else if (n < 0 && errno != EINTR) {
        return LastOsError();
      }
    }
    return kSuccess;
  }

  // Tries the socket first and waits only when it has nothing: a fast download then
  // costs one system call per receive.
  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    for (;;) {
      ssize_t n = recv(static_cast<int>(socket_.fd()), into.data(), into.size(), MSG_DONTWAIT);
      if (n >= 0) {
        *received = static_cast<std::size_t>(n);
        return kSuccess;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return LastOsError();
      ResultCode rc = WaitReady(socket_.fd(), WaitFor::kRead, clock_,
                                WaitUntil(clock_, timeouts_.receive, deadline));
      if (rc != kSuccess) return rc;
    }
  }

 private:
  Socket socket_;
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

class NetworkOpener final : public StreamOpener {
 public:
  NetworkOpener(Clock& clock, const NetworkTimeouts& timeouts)
      : clock_(clock), timeouts_(timeouts) {}

  ResultCode Open(const HttpTarget& target, std::unique_ptr<ByteStream>* stream) override {
    Socket socket;
    if (ResultCode rc = ConnectTcp(target, clock_, timeouts_, &socket); rc != kSuccess) {
      return rc;
    }
    if (target.tls) return StartTls(std::move(socket), target.host, clock_, timeouts_, stream);
    *stream = MakeTcpStream(std::move(socket), clock_, timeouts_);
    return kSuccess;
  }

 private:
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

}  // namespace

ResultCode ConnectTcp(const HttpTarget& target, Clock& clock, const NetworkTimeouts& timeouts,
                      Socket* socket) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return LastOsError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target.port);
  if (ResultCode rc = Resolve(target.host, &address.sin_addr); rc != kSuccess) return rc;
  if (connect(static_cast<int>(s.fd()), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    if (errno != EINPROGRESS) return LastOsError();
    ResultCode rc = WaitReady(s.fd(), WaitFor::kWrite, clock, timeouts.connect);
    if (rc == fetchsvc::kRecvTimeout) return OsError(ETIMEDOUT);
    if (rc != kSuccess) return rc;
    if (rc = PendingSocketError(s.fd()); rc != kSuccess) return rc;
  }
  *socket = std::move(s);
  return kSuccess;
}

std::unique_ptr<ByteStream> MakeTcpStream(Socket socket, Clock& clock,
                                          const NetworkTimeouts& timeouts) {
  return std::make_unique<TcpStream>(std::move(socket), clock, timeouts);
}

std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock, const NetworkTimeouts& timeouts) {
  return std::make_unique<NetworkOpener>(clock, timeouts);
}
