// The socket calls that differ between POSIX sockets and Winsock, under the TCP stream and
// the connect in socket_stream.cc. socket_stream_posix.cc and socket_stream_windows.cc
// define them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fetchsvc/socket_stream.h"

namespace socket_calls {

/// Why the last socket call failed, as far as the loops over them care.
enum class Failure { kWouldBlock, kInterrupted, kOther };
[[nodiscard]] Failure LastFailure();
/// The last failed call's error: 0x10000 + the socket error.
[[nodiscard]] ResultCode LastError();
/// The error a send or connect that waited too long ends with.
[[nodiscard]] ResultCode TimedOut();

/// Creates a non-blocking IPv4 TCP socket that child processes do not inherit.
[[nodiscard]] ResultCode OpenTcp(Socket* socket);
/// The host as a dotted address, else the first IPv4 address a lookup gives (network byte
/// order). Failure: 211.
[[nodiscard]] ResultCode ResolveIpv4(const std::string& host, std::uint32_t* address);
/// Starts connecting `fd` to address:port; true when it connected at once, else see
/// LastFailure (kWouldBlock: under way).
[[nodiscard]] bool BeginConnect(SocketHandle fd, std::uint32_t address, std::uint16_t port);
/// The error a finished non-blocking connect left on `fd`, kSuccess when none.
[[nodiscard]] ResultCode PendingError(SocketHandle fd);

/// Sends what the socket takes now of `bytes`: the count, or -1 (see LastFailure).
[[nodiscard]] std::ptrdiff_t SendSome(SocketHandle fd, std::string_view bytes);
/// Receives what the socket holds now: the count (0 at the end), or -1 (see LastFailure).
[[nodiscard]] std::ptrdiff_t ReceiveSome(SocketHandle fd, std::span<char> into);

}  // namespace socket_calls
