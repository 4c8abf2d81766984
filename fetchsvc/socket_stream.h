// IPv4 TCP connections and the plain stream over them (socket_stream.cc, over the socket
// calls of socket_stream_posix.cc or socket_stream_windows.cc); the TLS stream
// (tls_stream_posix.cc, tls_stream_windows.cc) takes a connected socket from here.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "fetchsvc/byte_stream.h"
#include "foundation/clock.h"

/// A socket descriptor, or a Winsock SOCKET (whose invalid value is -1 in this type too).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

/// Owns a socket.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = kNoSocket; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  [[nodiscard]] SocketHandle fd() const { return fd_; }

 private:
  SocketHandle fd_ = kNoSocket;
};

/// How long a transfer waits for the server.
struct NetworkTimeouts {
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds receive{30000};  // no data for this long ends the transfer
  // The whole TLS handshake, however the server paces it: a server that sends a byte now
  // and then would otherwise hold the transfer for ever, each byte within `receive`.
  std::chrono::milliseconds handshake{30000};
};

enum class WaitFor { kRead, kWrite };

/// Waits until `fd` is ready, up to `timeout` measured on `clock`. Results: 0 ready,
/// 216 on time-out, 0x10000 + the socket error when the wait fails.
[[nodiscard]] ResultCode WaitReady(SocketHandle fd, WaitFor what, Clock& clock,
                                   std::chrono::milliseconds timeout);

/// The wait for a receive: `timeout`, cut short so that it ends by `deadline`.
[[nodiscard]] inline std::chrono::milliseconds WaitUntil(Clock& clock,
                                                         std::chrono::milliseconds timeout,
                                                         Clock::TimePoint deadline) {
  const Clock::TimePoint now = clock.Now();
  if (deadline <= now) return std::chrono::milliseconds(0);
  // Rounded up, so that a wait cut short never ends just before the deadline.
  return std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
}

/// Creates an IPv4 socket and connects it to target.host (a dotted address, else the first
/// address a lookup gives) and target.port. The socket is left non-blocking.
[[nodiscard]] ResultCode ConnectTcp(const HttpTarget& target, Clock& clock,
                                    const NetworkTimeouts& timeouts, Socket* socket);

[[nodiscard]] std::unique_ptr<ByteStream> MakeTcpStream(Socket socket, Clock& clock,
                                                        const NetworkTimeouts& timeouts);

/// Completes a TLS handshake on a connected socket, verifying the chain against the
/// system's trusted roots (OpenSSL's, SSL_CERT_FILE / SSL_CERT_DIR honoured; on Windows the
/// certificate store) and that the certificate names `host`. Failures: 216 when the
/// handshake has not ended within timeouts.handshake, else 215.
[[nodiscard]] ResultCode StartTls(Socket socket, const std::string& host, Clock& clock,
                                  const NetworkTimeouts& timeouts,
                                  std::unique_ptr<ByteStream>* stream);

/// The real opener: TCP, then TLS where the target asks for it.
[[nodiscard]] std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock,
                                                              const NetworkTimeouts& timeouts);
