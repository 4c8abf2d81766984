// The TCP stream's loops over the platform's socket calls (tcp_calls.h).
#include "foundation/tcp_stream.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "foundation/tcp_calls.h"

namespace {

using tcp_calls::Failure;
using tcp_calls::LastFailure;
using Kind = TcpError::Kind;

TcpError OsFailure(int error) { return {Kind::kOsError, error}; }
TcpError LastOsFailure() { return OsFailure(tcp_calls::LastError()); }

// Milliseconds left until `deadline`, rounded up so that a wait never ends just before it.
int RemainingMs(Clock& clock, Clock::TimePoint deadline) {
  // With 1.2 ms left the result is 2. A deadline already passed gives a negative count, which poll
  // would take as a wait without end, so it becomes 0: a single check. The upper bound keeps a far
  // deadline within the int that Poll takes.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.Now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// One address: a non-blocking connect finished by a wait for writability.
TcpError ConnectOne(const addrinfo& address, Clock& clock, Clock::TimePoint deadline,
                    TcpStream* stream) {
  // Owned from the start, so each early return closes it. The returned error is built before the
  // destructor runs, so LastOsFailure reads it before Close can replace it.
  Socket socket(tcp_calls::OpenFor(address));
  if (socket.handle() == kNoSocket) return LastOsFailure();
  const SocketHandle handle = socket.handle();
  const bool at_once = tcp_calls::BeginConnect(handle, address);
  if (!at_once && LastFailure() != Failure::kWouldBlock) return LastOsFailure();
  // The move leaves `socket` empty, which is why `handle` was copied first. The caller's stream is
  // assigned only after success, so a failed address leaves it as it was.
  TcpStream connecting(std::move(socket), clock);
  if (!at_once) {
    if (TcpError error = connecting.WaitReady(TcpWait::kWrite, deadline); !error.ok()) {
      return error;
    }
    // A connect that failed also ends the wait with "ready"; only the socket's pending error tells
    // it from one that succeeded.
    if (const int error = tcp_calls::PendingError(handle); error != 0) return OsFailure(error);
  }
  *stream = std::move(connecting);
  return {};
}

}  // namespace

// `other` is left with kNoSocket, so just one of the two destructors closes the handle.
Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check a self-move would close the socket and then keep its stale handle.
  if (this != &other) {
    if (handle_ != kNoSocket) tcp_calls::Close(handle_);
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}

Socket::~Socket() {
  if (handle_ != kNoSocket) tcp_calls::Close(handle_);
}

TcpError StartTcp() {
  const int error = tcp_calls::Start();
  return error == 0 ? TcpError{} : OsFailure(error);
}

// unique_ptr calls this only for a non-null list, so an empty TcpAddresses frees nothing.
void TcpAddresses::Free::operator()(addrinfo* list) const { tcp_calls::FreeAddresses(list); }

TcpError LookUpTcp(const std::string& host, std::uint16_t port, TcpFamily family,
                   TcpAddresses* found) {
  if (TcpError error = StartTcp(); !error.ok()) return error;
  // Frees the list of an earlier lookup, also when this one finds nothing.
  found->list_.reset(tcp_calls::LookUp(host.c_str(), std::to_string(port).c_str(), family));
  if (found->list_ == nullptr) return {Kind::kLookupFailed, tcp_calls::kUnreachable};
  return {};
}

TcpError ConnectTcp(const TcpAddresses& addresses, Clock& clock, Clock::TimePoint deadline,
                    TcpStream* stream) {
  // This value is returned only when the list is empty; otherwise each try overwrites it.
  TcpError error{Kind::kLookupFailed, tcp_calls::kUnreachable};
  for (const addrinfo* address = addresses.first(); address != nullptr;
       address = tcp_calls::NextAddress(*address)) {
    error = ConnectOne(*address, clock, deadline, stream);
    if (error.ok() || error.kind == Kind::kTimedOut) break;  // connected, or the wait is spent
  }
  return error;
}

TcpError TcpStream::SendAll(std::string_view bytes, Clock::TimePoint deadline) {
  while (!bytes.empty()) {
    // Of 10 bytes with 4 taken, the other 6 are tried at once; the deadline counts only when the
    // socket has no room. After an error a first part may already be sent, and its length is not
    // reported.
    const std::ptrdiff_t sent = tcp_calls::SendSome(socket_.handle(), bytes);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    const Failure failure = LastFailure();
    if (failure == Failure::kInterrupted) continue;
    if (failure != Failure::kWouldBlock) return LastOsFailure();
    if (TcpError error = WaitReady(TcpWait::kWrite, deadline); !error.ok()) return error;
  }
  return {};
}

// Tries the socket first and waits only when it has nothing: a fast download then costs one
// system call per receive.
TcpError TcpStream::ReceiveSome(std::span<char> into, Clock::TimePoint deadline,
                                std::size_t* received) {
  for (;;) {
    const std::ptrdiff_t got = tcp_calls::ReceiveSome(socket_.handle(), into);
    if (got > 0) {
      *received = static_cast<std::size_t>(got);
      return {};
    }
    // `into` must have room: a receive into zero bytes can also return 0 and would be taken for
    // the peer's close.
    if (got == 0) {
      *received = 0;
      return {Kind::kClosed, tcp_calls::kReset};
    }
    const Failure failure = LastFailure();
    if (failure == Failure::kInterrupted) continue;
    if (failure != Failure::kWouldBlock) return LastOsFailure();
    if (TcpError error = WaitReady(TcpWait::kRead, deadline); !error.ok()) return error;
  }
}

TcpError TcpStream::WaitReady(TcpWait what, Clock::TimePoint deadline) {
  for (;;) {
    // The time left is worked out anew each turn, so interruptions don't stretch the wait: 500 ms
    // interrupted after 200 continues with 300.
    const int ready = tcp_calls::Poll(socket_.handle(), what, RemainingMs(*clock_, deadline));
    if (ready > 0) return {};
    if (ready == 0) return {Kind::kTimedOut, tcp_calls::kTimedOut};
    if (LastFailure() != Failure::kInterrupted) return LastOsFailure();
  }
}
