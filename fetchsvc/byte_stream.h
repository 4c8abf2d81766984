// The byte stream the HTTP client talks through. Plain TCP and TLS sit behind it, so the
// client never sees a socket or OpenSSL; tests put a scripted stream behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "fetchsvc/http_request.h"
#include "foundation/clock.h"
#include "foundation/result_code.h"

class ByteStream {
 public:
  virtual ~ByteStream() = default;  // ends the connection (TLS shutdown, socket close)

  /// Sends all of `bytes`. Failures: 0x10000 + errno on TCP, 212 on TLS.
  [[nodiscard]] virtual ResultCode SendAll(std::string_view bytes) = 0;

  /// Waits for data, at most the stream's receive time-out and never past `deadline`, and
  /// takes what has arrived, up to `into.size()` bytes. `*received` 0 means the peer closed
  /// the connection. Failures: 216 when the wait ends without data, 0x10000 + errno when
  /// the socket fails, 213 when TLS fails.
  [[nodiscard]] virtual ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                                           std::size_t* received) = 0;
};

/// Opens the connection for one transfer.
class StreamOpener {
 public:
  virtual ~StreamOpener() = default;
  /// Resolves, connects and (for target.tls) completes a verified TLS handshake. Failures:
  /// 211 when the host does not resolve, 0x10000 + errno when the socket or the connect
  /// fails, 215 when the handshake or the certificate check fails, 216 when the handshake
  /// has not ended within its time limit.
  [[nodiscard]] virtual ResultCode Open(const HttpTarget& target,
                                        std::unique_ptr<ByteStream>* stream) = 0;
};
