// The TLS stream: the only file that includes OpenSSL. The socket stays non-blocking, and
// every wait goes through the TCP stream's WaitReady, so a server that stalls mid-record
// still times out.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_stream.h"

namespace {

struct CtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

bool IsIpAddress(const std::string& host) {
  in_addr v4;
  return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

CtxPtr MakeClientContext() {
  CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  // The system's trusted roots; honours SSL_CERT_FILE and SSL_CERT_DIR.
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) return nullptr;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // A close without close_notify reads as an ordinary close; the HTTP framing decides
  // whether the body was complete.
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  return ctx;
}

// The certificate must name the host: an address is checked against its IP entries, a
// name against its DNS entries (and is sent as SNI).
bool ExpectHost(SSL* ssl, const std::string& host) {
  if (IsIpAddress(host)) {
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  return SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

class TlsStream final : public ByteStream {
 public:
  TlsStream(TcpStream tcp, CtxPtr ctx, SslPtr ssl, Clock& clock, const NetworkTimeouts& timeouts)
      : tcp_(std::move(tcp)),
        ctx_(std::move(ctx)),
        ssl_(std::move(ssl)),
        clock_(clock),
        timeouts_(timeouts) {}

  ~TlsStream() override {
    if (failed_) return;  // no shutdown after a fatal error
    ERR_clear_error();
    SSL_shutdown(ssl_.get());  // one attempt: the server's answer is not awaited
  }

  ResultCode SendAll(std::string_view bytes) override {
    for (;;) {
      ERR_clear_error();
      int n = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
      if (n > 0) return kSuccess;  // without partial-write mode, all or nothing
      if (WaitAfter(SSL_get_error(ssl_.get(), n), clock_.Now() + timeouts_.receive) != kSuccess) {
        failed_ = true;
        return fetchsvc::kSendFailed;
      }
    }
  }

  // Reads whole TLS records until the buffer is full or nothing more has arrived, so one
  // receive can fill the 64 KiB buffer as on plain TCP.
  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    std::size_t got = 0;
    for (;;) {
      ERR_clear_error();
      errno = 0;  // SSL_ERROR_SYSCALL leaves errno as the socket left it; 0 if it did not fail
      int n = SSL_read(ssl_.get(), into.data() + got, static_cast<int>(into.size() - got));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        if (got == into.size()) break;
        continue;
      }
      int err = SSL_get_error(ssl_.get(), n);
      bool would_block = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE;
      if (got > 0) break;  // hand over what arrived; a close or error shows next time
      if (would_block) {
        if (ResultCode rc = WaitAfter(err, WaitEnd(clock_, timeouts_.receive, deadline));
            rc != kSuccess) {
          return rc;
        }
        continue;
      }
      if (err == SSL_ERROR_ZERO_RETURN) break;
      failed_ = true;
      if (err == SSL_ERROR_SYSCALL && errno != 0) return LastOsError();
      return fetchsvc::kRecvFailed;
    }
    *received = got;
    return kSuccess;
  }

 private:
  // After WANT_READ / WANT_WRITE: waits for the socket; any other error fails.
  ResultCode WaitAfter(int ssl_error, Clock::TimePoint until) {
    if (ssl_error == SSL_ERROR_WANT_READ) return ReceiveCode(tcp_.WaitReady(TcpWait::kRead, until));
    if (ssl_error == SSL_ERROR_WANT_WRITE) {
      return ReceiveCode(tcp_.WaitReady(TcpWait::kWrite, until));
    }
    return fetchsvc::kRecvFailed;
  }

  TcpStream tcp_;  // destroyed last: the SSL object uses its descriptor
  CtxPtr ctx_;
  SslPtr ssl_;
  Clock& clock_;
  const NetworkTimeouts timeouts_;
  bool failed_ = false;  // a fatal TLS error happened: no shutdown is attempted
};

}  // namespace

ResultCode StartTls(TcpStream tcp, const std::string& host, Clock& clock,
                    const NetworkTimeouts& timeouts, std::unique_ptr<ByteStream>* stream) {
  CtxPtr ctx = MakeClientContext();
  if (!ctx) return fetchsvc::kTlsFailed;
  SslPtr ssl(SSL_new(ctx.get()));
  if (!ssl || SSL_set_fd(ssl.get(), static_cast<int>(tcp.handle())) != 1 ||
      !ExpectHost(ssl.get(), host)) {
    return fetchsvc::kTlsFailed;
  }
  const Clock::TimePoint deadline = clock.Now() + timeouts.handshake;
  for (;;) {
    ERR_clear_error();
    int r = SSL_connect(ssl.get());
    if (r == 1) break;
    int err = SSL_get_error(ssl.get(), r);
    const TcpWait what = err == SSL_ERROR_WANT_READ ? TcpWait::kRead : TcpWait::kWrite;
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return fetchsvc::kTlsFailed;
    // Checked before the wait as well: a wait that finds bytes waiting returns at once.
    if (clock.Now() >= deadline) return fetchsvc::kRecvTimeout;
    const ResultCode rc =
        ReceiveCode(tcp.WaitReady(what, WaitEnd(clock, timeouts.receive, deadline)));
    if (rc == fetchsvc::kRecvTimeout) return rc;
    if (rc != kSuccess) return fetchsvc::kTlsFailed;
  }
  *stream =
      std::make_unique<TlsStream>(std::move(tcp), std::move(ctx), std::move(ssl), clock, timeouts);
  return kSuccess;
}
