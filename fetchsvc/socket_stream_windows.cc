// The socket calls on Winsock: IPv4, non-blocking sockets, every wait a WSAPoll on the
// stream's clock. Failures are 0x10000 + the socket error (WSAGetLastError).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_calls.h"
#include "fetchsvc/socket_stream.h"

namespace {

// Turns the shared handle type back into Winsock's own for the calls below.
SOCKET AsSocket(SocketHandle fd) { return static_cast<SOCKET>(fd); }

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    // SOCKET is unsigned, so the empty state is recognised by comparing with kNoSocket, not by
    // sign. The old socket is closed before its handle is overwritten.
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
  // The deadline stays put across retries, so each new WSAPoll gets only the time that remains.
  const Clock::TimePoint deadline = clock.Now() + timeout;
  WSAPOLLFD p{AsSocket(fd), static_cast<SHORT>(what == WaitFor::kRead ? POLLRDNORM : POLLWRNORM),
              0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    // A negative timeout would make WSAPoll wait indefinitely; zero lets it check once and return.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    p.revents = 0;
    const int n = WSAPoll(&p, 1, static_cast<INT>(left.count()));
    if (n > 0) return kSuccess;  // ready, or an error that the next call reports
    if (n == 0) return fetchsvc::kRecvTimeout;
    if (WSAGetLastError() != WSAEINTR) return socket_calls::LastError();
  }
}

namespace socket_calls {

// Non-blocking Winsock calls are not interrupted: WSAEINTR only cancels blocking ones.
Failure LastFailure() {
  return WSAGetLastError() == WSAEWOULDBLOCK ? Failure::kWouldBlock : Failure::kOther;
}

ResultCode LastError() {
  const int error = WSAGetLastError();
  return OsError(error != 0 ? error : WSAEFAULT);  // an unexplained failure still fails
}

ResultCode TimedOut() { return OsError(WSAETIMEDOUT); }

ResultCode OpenTcp(Socket* socket) {
  Socket s(static_cast<SocketHandle>(
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
  // This catches a failed creation only as long as kNoSocket equals INVALID_SOCKET after the cast
  // above.
  if (s.fd() == kNoSocket) return LastError();
  u_long non_blocking = 1;
  // Non-blocking mode takes a second call, as WSASocketW has no flag for it. If it fails, `s`
  // closes the socket on return and *socket is left untouched.
  if (ioctlsocket(AsSocket(s.fd()), FIONBIO, &non_blocking) != 0) return LastError();
  *socket = std::move(s);
  return kSuccess;
}

ResultCode ResolveIpv4(const std::string& host, std::uint32_t* address) {
  in_addr parsed{};
  // A dotted address is answered here without asking the resolver.
  if (InetPtonA(AF_INET, host.c_str(), &parsed) == 1) {
    *address = parsed.s_addr;
    return kSuccess;
  }
  ADDRINFOA hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  PADDRINFOA found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return fetchsvc::kHostUnresolved;
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  // Safe to release only now that the address has been copied out of the list.
  freeaddrinfo(found);
  return kSuccess;
}

bool BeginConnect(SocketHandle fd, std::uint32_t address, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // Port 443 is 0x01BB and must lie in memory as the bytes 01 BB; the address arrives in that
  // order already.
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  return connect(AsSocket(fd), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

ResultCode PendingError(SocketHandle fd) {
  int err = 0;
  int len = sizeof err;
  // A query that itself fails returns its own error, so kSuccess means that the query worked and
  // found nothing pending.
  if (getsockopt(AsSocket(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
    return LastError();
  }
  return err == 0 ? kSuccess : OsError(err);
}

// Winsock counts in int: a larger buffer goes over in pieces.
std::ptrdiff_t SendSome(SocketHandle fd, std::string_view bytes) {
  // Of a 3 MiB buffer one call offers the first 1,048,576 bytes; the returned count tells the
  // caller where to go on.
  const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
  return send(AsSocket(fd), bytes.data(), chunk, 0);
}

std::ptrdiff_t ReceiveSome(SocketHandle fd, std::span<char> into) {
  // The cap of 2^30 fits in an int, where a larger span size could turn into a negative length.
  const int want = static_cast<int>(std::min<std::size_t>(into.size(), 1 << 30));
  return recv(AsSocket(fd), into.data(), want, 0);
}

}  // namespace socket_calls
