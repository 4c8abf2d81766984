// IPv4 TCP connections and the plain stream over them; the TLS stream (tls_stream.cc)
// takes a connected socket from here.
#pragma once

#include <chrono>
#include <memory>

#include "fetchsvc/byte_stream.h"
#include "foundation/clock.h"

/// Owns a socket descriptor.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

/// How long a transfer waits for the server.
struct NetworkTimeouts {
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds receive{30000};  // no data for this long ends the transfer
};

enum class WaitFor { kRead, kWrite };

/// Waits until `fd` is ready, up to `timeout` measured on `clock`. Results: 0 ready,
/// 216 on time-out, 0x10000 + errno when the wait fails.
[[nodiscard]] ResultCode WaitReady(int fd, WaitFor what, Clock& clock,
                                   std::chrono::milliseconds timeout);

/// The wait for a receive: `timeout`, cut short so that it ends by `deadline`.
[[nodiscard]] std::chrono::milliseconds WaitUntil(Clock& clock, std::chrono::milliseconds timeout,
                                                  Clock::TimePoint deadline);

/// Creates an IPv4 socket and connects it to target.host (a dotted address, else the first
/// address a lookup gives) and target.port. The socket is left non-blocking.
[[nodiscard]] ResultCode ConnectTcp(const HttpTarget& target, Clock& clock,
                                    const NetworkTimeouts& timeouts, Socket* socket);

[[nodiscard]] std::unique_ptr<ByteStream> MakeTcpStream(Socket socket, Clock& clock,
                                                        const NetworkTimeouts& timeouts);

/// Completes a TLS handshake on a connected socket, verifying the chain against the
/// system's trusted roots (SSL_CERT_FILE / SSL_CERT_DIR honoured) and that the
/// certificate names `host`. Failure: 215.
[[nodiscard]] ResultCode StartTls(Socket socket, const std::string& host, Clock& clock,
                                  const NetworkTimeouts& timeouts,
                                  std::unique_ptr<ByteStream>* stream);

/// The real opener: TCP, then TLS where the target asks for it.
[[nodiscard]] std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock,
                                                              const NetworkTimeouts& timeouts);
