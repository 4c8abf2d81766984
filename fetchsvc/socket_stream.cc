// The plain TCP byte stream, the connect and the opener over the foundation's TCP stream.
#include "fetchsvc/socket_stream.h"

#include "fetchsvc/result_codes.h"

namespace {

using Kind = TcpError::Kind;

// Owns the connected stream and copies the timeouts, but only borrows the clock, which must
// outlive it.
class PlainStream final : public ByteStream {
 public:
  PlainStream(TcpStream tcp, Clock& clock, const NetworkTimeouts& timeouts)
      : tcp_(std::move(tcp)), clock_(clock), timeouts_(timeouts) {}

  ResultCode SendAll(std::string_view bytes) override {
    // One deadline, taken before the first byte goes out, covers the whole buffer.
    return SocketCode(tcp_.SendAll(bytes, clock_.Now() + timeouts_.receive));
  }

  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    // With a 30 s receive timeout and a caller's deadline 5 s away, the wait is given 5 s; running
    // out of either is reported as 216.
    const TcpError error =
        tcp_.ReceiveSome(into, WaitEnd(clock_, timeouts_.receive, deadline), received);
    if (error.kind == Kind::kClosed) return kSuccess;  // *received is 0: the server closed
    return ReceiveCode(error);
  }

 private:
  TcpStream tcp_;
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

class NetworkOpener final : public StreamOpener {
 public:
  NetworkOpener(Clock& clock, const NetworkTimeouts& timeouts)
      : clock_(clock), timeouts_(timeouts) {}

  ResultCode Open(const HttpTarget& target, std::unique_ptr<ByteStream>* stream) override {
    TcpStream tcp;
    if (ResultCode rc = ConnectTcp(target, clock_, timeouts_, &tcp); rc != kSuccess) return rc;
    // Ownership of the connection passes to the handshake, so nothing is left to close here
    // whatever the result.
    if (target.tls) return StartTls(std::move(tcp), target.host, clock_, timeouts_, stream);
    *stream = MakeTcpStream(std::move(tcp), clock_, timeouts_);
    return kSuccess;
  }

 private:
  Clock& clock_;
  const NetworkTimeouts timeouts_;
};

}  // namespace

ResultCode SocketCode(const TcpError& error) {
  if (error.ok()) return kSuccess;
  // Checked before os_error is used, because a failed lookup has a service code of its own instead
  // of an offset socket error.
  if (error.kind == Kind::kLookupFailed) return fetchsvc::kHostUnresolved;
  return OsError(error.os_error);
}

ResultCode ReceiveCode(const TcpError& error) {
  return error.kind == Kind::kTimedOut ? fetchsvc::kRecvTimeout : SocketCode(error);
}

ResultCode ConnectTcp(const HttpTarget& target, Clock& clock, const NetworkTimeouts& timeouts,
                      TcpStream* tcp) {
  TcpAddresses addresses;
  if (TcpError error = LookUpTcp(target.host, target.port, TcpFamily::kIpv4, &addresses);
      !error.ok()) {
    return SocketCode(error);
  }
  // This picks the overload that takes an address list, so it is not a recursive call. The clock
  // is read after the lookup returned, so a slow lookup does not shorten the time for connecting.
  return SocketCode(ConnectTcp(addresses, clock, clock.Now() + timeouts.connect, tcp));
}

std::unique_ptr<ByteStream> MakeTcpStream(TcpStream tcp, Clock& clock,
                                          const NetworkTimeouts& timeouts) {
  return std::make_unique<PlainStream>(std::move(tcp), clock, timeouts);
}

std::unique_ptr<StreamOpener> MakeNetworkOpener(Clock& clock, const NetworkTimeouts& timeouts) {
  return std::make_unique<NetworkOpener>(clock, timeouts);
}
