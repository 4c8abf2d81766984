// The socket calls on POSIX sockets: every wait a poll(2) on the stream's clock. Failures
// are 0x10000 + errno.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_calls.h"
#include "fetchsvc/socket_stream.h"

// Closes the descriptor held so far, then empties the source so that its destructor does not close
// the one taken over. The self check keeps a self-move from closing the descriptor it is meant to
// keep.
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
  // Fixed before the loop, so an interrupted wait resumes with what is left: a signal 2 s into a 5
  // s wait leaves 3000 ms for the next poll.
  const Clock::TimePoint deadline = clock.Now() + timeout;
  pollfd p{static_cast<int>(fd), static_cast<short>(what == WaitFor::kRead ? POLLIN : POLLOUT), 0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    // poll takes a negative timeout as "wait without limit"; zero makes it one last check.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return kSuccess;  // readable, or an error that the next call reports
    if (n == 0) return fetchsvc::kRecvTimeout;
    if (errno != EINTR) return LastOsError();
  }
}

namespace socket_calls {

// Works from errno, so it must run straight after the failed call, before another call can
// overwrite it.
Failure LastFailure() {
  // EINPROGRESS is a non-blocking connect under way.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS) return Failure::kWouldBlock;
  return errno == EINTR ? Failure::kInterrupted : Failure::kOther;
}

ResultCode LastError() { return LastOsError(); }

ResultCode TimedOut() { return OsError(ETIMEDOUT); }

ResultCode OpenTcp(Socket* socket) {
  // Both flags are set at creation, which leaves no moment when a fork and exec in another thread
  // could inherit the descriptor.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return LastOsError();
  *socket = std::move(s);
  return kSuccess;
}

ResultCode ResolveIpv4(const std::string& host, std::uint32_t* address) {
  in_addr parsed{};
  // Anything but a dotted address, such as "localhost", goes on to getaddrinfo, which blocks until
  // the resolver answers or gives up.
  if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
      return fetchsvc::kHostUnresolved;
    }
    // The address is copied out before freeaddrinfo releases the list it lies in.
    parsed = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  *address = parsed.s_addr;
  return kSuccess;
}

bool BeginConnect(SocketHandle fd, std::uint32_t address, std::uint16_t port) {
  // The address is already in network order and goes in unchanged; only the port is converted.
  const sockaddr_in to{
      .sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {address}, .sin_zero = {}};
  return connect(static_cast<int>(fd), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

ResultCode PendingError(SocketHandle fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so the result has to be kept: a second call would find no
  // error.
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return LastOsError();
  return err == 0 ? kSuccess : OsError(err);
}

std::ptrdiff_t SendSome(SocketHandle fd, std::string_view bytes) {
  return send(static_cast<int>(fd), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::ptrdiff_t ReceiveSome(SocketHandle fd, std::span<char> into) {
  return recv(static_cast<int>(fd), into.data(), into.size(), MSG_DONTWAIT);
}

}  // namespace socket_calls
