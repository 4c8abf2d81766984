// The transfer's connections: TCP through the foundation's stream (socket_stream.cc), then
// TLS where the target asks for it (tls_stream_posix.cc, tls_stream_windows.cc), which
// takes the connected stream from here.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "fetchsvc/byte_stream.h"
#include "foundation/clock.h"
#include "foundation/tcp_stream.h"

/// How long a transfer waits for the server.
struct NetworkTimeouts {
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds receive{30000};  // no data for this long ends the transfer
  // The whole TLS handshake, however the server paces it: a server that sends a byte now
  // and then would otherwise hold the transfer for ever, each byte within `receive`.
  std::chrono::milliseconds handshake{30000};
};

/// The end of one wait for the server: `timeout` from now, but no later than `deadline`.
[[nodiscard]] inline Clock::TimePoint WaitEnd(Clock& clock, std::chrono::milliseconds timeout,
                                              Clock::TimePoint deadline) {
  return std::min(clock.Now() + timeout, deadline);
}

/// The transfer's code for a failed connect or send: 211 when the host does not resolve,
/// else 0x10000 + the socket error (a wait that ran out is the platform's time-out error).
[[nodiscard]] ResultCode SocketCode(const TcpError& error);
/// The same for a wait for the server's bytes, except that running out is 216.
[[nodiscard]] ResultCode ReceiveCode(const TcpError& error);

/// Resolves target.host to its IPv4 addresses (a dotted address is its own) and connects to
/// target.port, each try within timeouts.connect of the lookup's end.
[[nodiscard]] ResultCode ConnectTcp(const HttpTarget& target, Clock& clock,
                                    const NetworkTimeouts& timeouts, TcpStream* tcp);

[[nodiscard]] std::unique_ptr<ByteStream> MakeTcpStream(TcpStream tcp, Clock& clock,
                                                        const NetworkTimeouts& timeouts);

/// Completes a TLS handshake on a connected stream, verifying the chain against the
/// system's trusted roots (OpenSSL's, SSL_CERT_FILE / SSL_CERT_DIR honoured; on Windows the
/// certificate store) and that the certificate names `host`. Failures: 216 when the
/// handshake has not ended within timeouts.handshake, else 215.
[[nodiscard]] ResultCode StartTls(TcpStream tcp, const std::string& host, Clock& clock,
                                  const NetworkTimeouts& timeouts,
                                  std::unique_ptr<ByteStream>* stream);

/// The real opener: TCP, then TLS where the target asks for it.
[[nodiscard]] std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock,
                                                              const NetworkTimeouts& timeouts);
