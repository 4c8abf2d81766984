// The TCP stream, the connect and the opener over the platform's socket calls.
#include "fetchsvc/socket_stream.h"

#include <algorithm>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_calls.h"

namespace {

using socket_calls::Failure;
using socket_calls::LastError;
using socket_calls::LastFailure;

class TcpStream final : public ByteStream {
 public:
  TcpStream(Socket socket, Clock& clock, const NetworkTimeouts& timeouts)
      : socket_(std::move(socket)), clock_(clock), timeouts_(timeouts) {}

  ResultCode SendAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::ptrdiff_t n = socket_calls::SendSome(socket_.fd(), bytes);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const Failure failure = LastFailure();
      if (failure == Failure::kInterrupted) continue;
      if (failure != Failure::kWouldBlock) return LastError();
      ResultCode rc = WaitReady(socket_.fd(), WaitFor::kWrite, clock_, timeouts_.receive);
      if (rc == fetchsvc::kRecvTimeout) return socket_calls::TimedOut();
      if (rc != kSuccess) return rc;
    }
    return kSuccess;
  }

  // Tries the socket first and waits only when it has nothing: a fast download then
  // costs one system call per receive.
  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    for (;;) {
      const std::ptrdiff_t n = socket_calls::ReceiveSome(socket_.fd(), into);
      if (n >= 0) {
        *received = static_cast<std::size_t>(n);
        return kSuccess;
      }
      const Failure failure = LastFailure();
      if (failure == Failure::kInterrupted) continue;
      if (failure != Failure::kWouldBlock) return LastError();
      ResultCode rc = WaitReady(socket_.fd(), WaitFor::kRead, clock_,
                                WaitUntil(clock_, timeouts_.receive, deadline));
      if (rc != kSuccess) return rc;
    }
  }

 private:
  Socket socket_;
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

class NetworkOpener final : public StreamOpener {
 public:
  NetworkOpener(Clock& clock, const NetworkTimeouts& timeouts)
      : clock_(clock), timeouts_(timeouts) {}

  ResultCode Open(const HttpTarget& target, std::unique_ptr<ByteStream>* stream) override {
    Socket socket;
    if (ResultCode rc = ConnectTcp(target, clock_, timeouts_, &socket); rc != kSuccess) {
      return rc;
    }
    if (target.tls) return StartTls(std::move(socket), target.host, clock_, timeouts_, stream);
    *stream = MakeTcpStream(std::move(socket), clock_, timeouts_);
    return kSuccess;
  }

 private:
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

}  // namespace

ResultCode ConnectTcp(const HttpTarget& target, Clock& clock, const NetworkTimeouts& timeouts,
                      Socket* socket) {
  Socket s;
  if (ResultCode rc = socket_calls::OpenTcp(&s); rc != kSuccess) return rc;
  std::uint32_t address = 0;
  if (ResultCode rc = socket_calls::ResolveIpv4(target.host, &address); rc != kSuccess) {
    return rc;
  }
  if (!socket_calls::BeginConnect(s.fd(), address, target.port)) {
    if (LastFailure() != Failure::kWouldBlock) return LastError();
    ResultCode rc = WaitReady(s.fd(), WaitFor::kWrite, clock, timeouts.connect);
    if (rc == fetchsvc::kRecvTimeout) return socket_calls::TimedOut();
    if (rc != kSuccess) return rc;
    if (rc = socket_calls::PendingError(s.fd()); rc != kSuccess) return rc;
  }
  *socket = std::move(s);
  return kSuccess;
}

std::unique_ptr<ByteStream> MakeTcpStream(Socket socket, Clock& clock,
                                          const NetworkTimeouts& timeouts) {
  return std::make_unique<TcpStream>(std::move(socket), clock, timeouts);
}

std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock, const NetworkTimeouts& timeouts) {
  return std::make_unique<NetworkOpener>(clock, timeouts);
}
