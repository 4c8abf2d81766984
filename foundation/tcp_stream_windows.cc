// The TCP stream's socket calls on Winsock. Error numbers are Winsock errors
// (WSAGetLastError).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "foundation/tcp_calls.h"

namespace tcp_calls {

namespace {

// SocketHandle is signed and as wide as SOCKET, so the cast gives back the same bits, and -1
// becomes INVALID_SOCKET.
SOCKET AsSocket(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock counts in int: larger buffers go in pieces.
constexpr std::size_t kMaxSend = std::size_t{1} << 20;
// 2^30 is 1,073,741,824, below the int limit of 2,147,483,647.
constexpr std::size_t kMaxReceive = std::size_t{1} << 30;

}  // namespace

const int kUnreachable = WSAEHOSTUNREACH;
const int kTimedOut = WSAETIMEDOUT;
const int kReset = WSAECONNRESET;

int Start() {
  // A function-local static is initialised once even when threads race here, and the others wait
  // for its result. A failed start is kept as well and not tried again.
  static const int result = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 0 : WSASYSNOTREADY;
  }();
  return result;
}

// Non-blocking Winsock calls are not interrupted: WSAEINTR only cancels blocking ones.
Failure LastFailure() {
  // A non-blocking connect under way is reported as WSAEWOULDBLOCK too, so one test covers
  // connect, send and receive.
  return WSAGetLastError() == WSAEWOULDBLOCK ? Failure::kWouldBlock : Failure::kOther;
}

// PendingError passes this value on, where 0 would mean that the connect succeeded.
int LastError() {
  const int error = WSAGetLastError();
  return error != 0 ? error : WSAEFAULT;  // an unexplained failure still fails
}

addrinfo* LookUp(const char* host, const char* service, TcpFamily family) {
  ADDRINFOA hints{};
  hints.ai_family = family == TcpFamily::kIpv4 ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  PADDRINFOA found = nullptr;
  if (getaddrinfo(host, service, &hints, &found) != 0) return nullptr;
  return found;
}

void FreeAddresses(addrinfo* list) { freeaddrinfo(list); }

const addrinfo* NextAddress(const addrinfo& address) { return address.ai_next; }

SocketHandle OpenFor(const addrinfo& address) {
  // Inheritance is ruled out at creation, but non-blocking mode needs the separate call below.
  const SOCKET socket = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol,
                                   nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return kNoSocket;
  u_long non_blocking = 1;
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0) {
    // closesocket may replace the last error, so it is saved and put back for ConnectOne, which
    // reads it after this returns.
    const int error = WSAGetLastError();
    closesocket(socket);
    WSASetLastError(error);
    return kNoSocket;
  }
  return static_cast<SocketHandle>(socket);
}

void Close(SocketHandle socket) { closesocket(AsSocket(socket)); }

bool BeginConnect(SocketHandle socket, const addrinfo& address) {
  return connect(AsSocket(socket), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0;
}

int PendingError(SocketHandle socket) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(AsSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                 &length) != 0) {
    return LastError();
  }
  return error;
}

int Poll(SocketHandle socket, TcpWait what, int timeout_ms) {
  WSAPOLLFD entry{AsSocket(socket),
                  static_cast<SHORT>(what == TcpWait::kRead ? POLLRDNORM : POLLWRNORM), 0};
  // WSAPoll answers like poll: positive when ready, 0 on timeout, negative on failure, which is
  // what WaitReady tests.
  return WSAPoll(&entry, 1, timeout_ms);
}

std::ptrdiff_t SendSome(SocketHandle socket, std::string_view bytes) {
  // SendAll continues from the count returned, so 2.5 MiB takes at least three calls.
  const int chunk = static_cast<int>(std::min(bytes.size(), kMaxSend));
  return send(AsSocket(socket), bytes.data(), chunk, 0);
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, std::span<char> into) {
  // Capped before the cast, since a size above the int range could turn negative.
  const int want = static_cast<int>(std::min(into.size(), kMaxReceive));
  return recv(AsSocket(socket), into.data(), want, 0);
}

}  // namespace tcp_calls
