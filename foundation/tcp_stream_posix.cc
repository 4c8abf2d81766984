// The TCP stream's socket calls on POSIX sockets. Error numbers are errno values.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/tcp_calls.h"

namespace tcp_calls {

const int kUnreachable = EHOSTUNREACH;
const int kTimedOut = ETIMEDOUT;
const int kReset = ECONNRESET;

int Start() { return 0; }

// Must run straight after the failed call, since later library calls may overwrite errno.
Failure LastFailure() {
  // EINPROGRESS is a non-blocking connect under way.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS) return Failure::kWouldBlock;
  return errno == EINTR ? Failure::kInterrupted : Failure::kOther;
}

int LastError() { return errno; }

addrinfo* LookUp(const char* host, const char* service, TcpFamily family) {
  addrinfo hints{};
  hints.ai_family = family == TcpFamily::kIpv4 ? AF_INET : AF_UNSPEC;
  // With a socket type given, the resolver lists an address once instead of once per type, so
  // ConnectTcp does not try the same one repeatedly.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  return getaddrinfo(host, service, &hints, &found) == 0 ? found : nullptr;
}

void FreeAddresses(addrinfo* list) { freeaddrinfo(list); }

const addrinfo* NextAddress(const addrinfo& address) { return address.ai_next; }

SocketHandle OpenFor(const addrinfo& address) {
  // Both flags take effect as the descriptor is created, so a child process started by another
  // thread at that moment cannot inherit it.
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  return fd >= 0 ? fd : kNoSocket;
}

void Close(SocketHandle socket) { close(static_cast<int>(socket)); }

bool BeginConnect(SocketHandle socket, const addrinfo& address) {
  return connect(static_cast<int>(socket), address.ai_addr, address.ai_addrlen) == 0;
}

int PendingError(SocketHandle socket) {
  int error = 0;
  socklen_t length = sizeof error;
  // When the query itself fails, its own error is returned, so the caller still gets a non-zero
  // value and does not take the socket for connected.
  if (getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return LastError();
  }
  return error;
}

int Poll(SocketHandle socket, TcpWait what, int timeout_ms) {
  pollfd entry{static_cast<int>(socket),
               static_cast<short>(what == TcpWait::kRead ? POLLIN : POLLOUT), 0};
  // Errors and hang-ups are reported without being asked for, so a refused connect gives a
  // positive result here and its reason comes from PendingError.
  return poll(&entry, 1, timeout_ms);
}

// MSG_NOSIGNAL: a peer that went away fails the send instead of ending the process.
std::ptrdiff_t SendSome(SocketHandle socket, std::string_view bytes) {
  return send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, std::span<char> into) {
  // OpenFor's sockets are non-blocking already; the flag keeps the receive from blocking on a
  // handle opened elsewhere too.
  return recv(static_cast<int>(socket), into.data(), into.size(), MSG_DONTWAIT);
}

}  // namespace tcp_calls
