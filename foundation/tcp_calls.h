// The socket calls that differ between POSIX sockets and Winsock, under the TCP stream in
// tcp_stream.cc. tcp_stream_posix.cc and tcp_stream_windows.cc define them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "foundation/tcp_stream.h"

namespace tcp_calls {

/// The platform's numbers for a lookup that found nothing, a deadline that passed and a
/// connection the peer ended.
extern const int kUnreachable;
extern const int kTimedOut;
extern const int kReset;

/// Starts the sockets once per process: 0, or the error number.
[[nodiscard]] int Start();

/// Why the last socket call failed, as far as the loops over them care.
enum class Failure { kWouldBlock, kInterrupted, kOther };
[[nodiscard]] Failure LastFailure();
/// The last failed call's error number.
[[nodiscard]] int LastError();

/// The resolver's list for `host` and the decimal `service`, nullptr when it found nothing.
[[nodiscard]] addrinfo* LookUp(const char* host, const char* service, TcpFamily family);
void FreeAddresses(addrinfo* list);
[[nodiscard]] const addrinfo* NextAddress(const addrinfo& address);

/// A non-blocking TCP socket for `address`'s family that child processes do not inherit,
/// kNoSocket on failure.
[[nodiscard]] SocketHandle OpenFor(const addrinfo& address);
void Close(SocketHandle socket);
/// Starts connecting; true when it connected at once, else see LastFailure (kWouldBlock:
/// under way).
[[nodiscard]] bool BeginConnect(SocketHandle socket, const addrinfo& address);
/// The error a finished non-blocking connect left: 0 when none.
[[nodiscard]] int PendingError(SocketHandle socket);

/// Polls one socket for `timeout_ms`: above 0 ready (or failed: the next call tells), 0 on
/// time-out, below 0 on failure (see LastFailure).
[[nodiscard]] int Poll(SocketHandle socket, TcpWait what, int timeout_ms);
/// Sends what the socket takes now: the count, or -1 (see LastFailure).
[[nodiscard]] std::ptrdiff_t SendSome(SocketHandle socket, std::string_view bytes);
/// Receives what the socket holds now: the count (0 at the end), or -1 (see LastFailure).
[[nodiscard]] std::ptrdiff_t ReceiveSome(SocketHandle socket, std::span<char> into);

}  // namespace tcp_calls
