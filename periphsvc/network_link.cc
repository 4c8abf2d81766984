// The network connector and its links over the foundation's TCP stream, every wait read on
// the connector's clock.
#include "periphsvc/network_link.h"

#include <utility>

#include "foundation/tcp_stream.h"

namespace {

using std::chrono::milliseconds;

// Every failure as the socket error it stands for: a lookup that found nothing is "host
// unreachable", a passed deadline "timed out", a printer that hung up "connection reset".
ResultCode LinkCode(const TcpError& error) {
  return error.ok() ? kSuccess : OsError(error.os_error);
}

class SocketLink final : public NetworkLink {
 public:
  SocketLink(TcpStream tcp, Clock& clock) : tcp_(std::move(tcp)), clock_(clock) {}

  // No wait for room: a status request is a few bytes, which a live connection takes.
  ResultCode Send(std::string_view bytes) override {
    return LinkCode(tcp_.SendAll(bytes, clock_.Now()));
  }

  ResultCode ReceiveByte(milliseconds wait, std::uint8_t* byte) override {
    char got = 0;
    std::size_t count = 0;
    const TcpError error = tcp_.ReceiveSome({&got, 1}, clock_.Now() + wait, &count);
    if (error.ok()) *byte = static_cast<std::uint8_t>(got);
    return LinkCode(error);
  }

 private:
  TcpStream tcp_;
  Clock& clock_;
};

// Any address family: a printer may be named by an IPv6 address or a name that has one.
class SocketConnector final : public NetworkConnector {
 public:
  explicit SocketConnector(Clock& clock) : clock_(clock) {}

  ResultCode Connect(const std::string& host, std::uint16_t port, milliseconds wait,
                     std::unique_ptr<NetworkLink>* link) override {
    const Clock::TimePoint deadline = clock_.Now() + wait;  // the lookup's time counts too
    TcpAddresses addresses;
    TcpStream tcp;
    TcpError error = LookUpTcp(host, port, TcpFamily::kAny, &addresses);
    if (error.ok()) error = ConnectTcp(addresses, clock_, deadline, &tcp);
    if (!error.ok()) return LinkCode(error);
    *link = std::make_unique<SocketLink>(std::move(tcp), clock_);
    return kSuccess;
  }

 private:
  Clock& clock_;
};

}  // namespace

std::unique_ptr<NetworkConnector> CreateSocketConnector(Clock& clock) {
  return std::make_unique<SocketConnector>(clock);
}
