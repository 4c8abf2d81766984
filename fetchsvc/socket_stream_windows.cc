// The connection on Winsock: IPv4, non-blocking sockets, every wait a WSAPoll on the
// stream's clock. Failures are 0x10000 + the socket error (WSAGetLastError).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_stream.h"

namespace {

SOCKET AsSocket(SocketHandle fd) { return static_cast<SOCKET>(fd); }

ResultCode LastSocketError() {
  const int error = WSAGetLastError();
  return OsError(error != 0 ? error : WSAEFAULT);  // an unexplained failure still fails
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ != kNoSocket) closesocket(AsSocket(fd_));
    fd_ = other.fd_;
    other.fd_ = kNoSocket;
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ != kNoSocket) closesocket(AsSocket(fd_));
}

ResultCode WaitReady(SocketHandle fd, WaitFor what, Clock& clock,
                     std::chrono::milliseconds timeout) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  WSAPOLLFD p{AsSocket(fd), static_cast<SHORT>(what == WaitFor::kRead ? POLLRDNORM : POLLWRNORM),
              0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    p.revents = 0;
    const int n = WSAPoll(&p, 1, static_cast<INT>(left.count()));
    if (n > 0) return kSuccess;  // ready, or an error that the next call reports
    if (n == 0) return fetchsvc::kRecvTimeout;
    if (WSAGetLastError() != WSAEINTR) return LastSocketError();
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

ResultCode PendingSocketError(SOCKET s) {
  int err = 0;
  int len = sizeof err;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
    return LastSocketError();
  }
  return err == 0 ? kSuccess : OsError(err);
}

class TcpStream final : public ByteStream {
 public:
  TcpStream(Socket socket, Clock& clock, const NetworkTimeouts& timeouts)
      : socket_(std::move(socket)), clock_(clock), timeouts_(timeouts) {}

  ResultCode SendAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
      const int n = send(AsSocket(socket_.fd()), bytes.data(), chunk, 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) return LastSocketError();
      ResultCode rc = WaitReady(socket_.fd(), WaitFor::kWrite, clock_, timeouts_.receive);
      if (rc == fetchsvc::kRecvTimeout) return OsError(WSAETIMEDOUT);
      if (rc != kSuccess) return rc;
    }
    return kSuccess;
  }

  // Tries the socket first and waits only when it has nothing.
  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    for (;;) {
      const int want = static_cast<int>(std::min<std::size_t>(into.size(), 1 << 30));
      const int n = recv(AsSocket(socket_.fd()), into.data(), want, 0);
      if (n >= 0) {
        *received = static_cast<std::size_t>(n);
        return kSuccess;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) return LastSocketError();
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
  Socket s(static_cast<SocketHandle>(
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
  if (s.fd() == kNoSocket) return LastSocketError();
  u_long non_blocking = 1;
  if (ioctlsocket(AsSocket(s.fd()), FIONBIO, &non_blocking) != 0) return LastSocketError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target.port);
  if (ResultCode rc = Resolve(target.host, &address.sin_addr); rc != kSuccess) return rc;
  if (connect(AsSocket(s.fd()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return LastSocketError();
    ResultCode rc = WaitReady(s.fd(), WaitFor::kWrite, clock, timeouts.connect);
    if (rc == fetchsvc::kRecvTimeout) return OsError(WSAETIMEDOUT);
    if (rc != kSuccess) return rc;
    if (rc = PendingSocketError(AsSocket(s.fd())); rc != kSuccess) return rc;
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
