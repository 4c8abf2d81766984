// The TCP stream against real listeners on 127.0.0.1. Deadlines that must pass are read on
// a ManualClock that never moves, so every wait is a single check of the socket.
#include "foundation/tcp_stream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Kind = TcpError::Kind;
using std::chrono::seconds;

// A listening socket on an ephemeral port of 127.0.0.1 that accepts only when asked.
class Listener {
 public:
  explicit Listener(int backlog = 4) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int fd = static_cast<int>(socket_.handle());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "listener: " << std::strerror(errno);
    }
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t port() const { return port_; }
  // The next connection, as an owned descriptor.
  Socket Accept() { return Socket(accept(static_cast<int>(socket_.handle()), nullptr, nullptr)); }

 private:
  Socket socket_{::socket(AF_INET, SOCK_STREAM, 0)};
  std::uint16_t port_ = 0;
};

TcpError Connect(const std::string& host, std::uint16_t port, Clock& clock,
                 Clock::TimePoint deadline, TcpStream* stream,
                 TcpFamily family = TcpFamily::kIpv4) {
  TcpAddresses addresses;
  if (TcpError error = LookUpTcp(host, port, family, &addresses); !error.ok()) return error;
  return ConnectTcp(addresses, clock, deadline, stream);
}

std::string ReceiveUntilClosed(TcpStream& stream, TcpError* last) {
  std::string bytes;
  char buffer[4];  // small, so that one send arrives over several receives
  for (;;) {
    std::size_t got = 0;
    *last = stream.ReceiveSome(buffer, SystemClock().Now() + seconds(10), &got);
    if (!last->ok()) return bytes;
    bytes.append(buffer, got);
  }
}

void Write(const Socket& peer, std::string_view bytes) {
  ASSERT_EQ(send(static_cast<int>(peer.handle()), bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

TEST(TcpStreamTest, BytesTravelBothWaysExactlyAndThePeersCloseEndsTheStream) {
  Listener listener;
  TcpStream stream;
  // By name, as printers and servers are usually given.
  ASSERT_TRUE(Connect("localhost", listener.port(), SystemClock(),
                      SystemClock().Now() + seconds(10), &stream, TcpFamily::kAny)
                  .ok());
  Socket peer = listener.Accept();

  const std::string request("GET / HTTP/1.1\r\n\0\xff\r\n", 20);
  ASSERT_TRUE(stream.SendAll(request, SystemClock().Now() + seconds(10)).ok());
  std::string arrived(request.size(), '\0');
  ASSERT_EQ(recv(static_cast<int>(peer.handle()), arrived.data(), arrived.size(), MSG_WAITALL),
            static_cast<ssize_t>(request.size()));
  EXPECT_EQ(arrived, request);

  Write(peer, "first ");
  Write(peer, std::string("second\0", 7));
  peer = Socket();  // the printer or server hangs up
  TcpError last;
  EXPECT_EQ(ReceiveUntilClosed(stream, &last), std::string("first second\0", 13));
  EXPECT_EQ(last.kind, Kind::kClosed);
  EXPECT_EQ(last.os_error, ECONNRESET);
}

TEST(TcpStreamTest, AReceiveOrSendThatCannotEndByItsDeadlineTimesOut) {
  ManualClock clock;  // never moves: a deadline of Now() has come already
  Listener listener;
  TcpStream stream;
  ASSERT_TRUE(
      Connect("127.0.0.1", listener.port(), clock, clock.Now() + seconds(10), &stream).ok());
  const Socket peer = listener.Accept();  // it neither writes nor reads

  char buffer[8];
  std::size_t got = 0;
  const TcpError receive = stream.ReceiveSome(buffer, clock.Now(), &got);
  EXPECT_EQ(receive.kind, Kind::kTimedOut);
  EXPECT_EQ(receive.os_error, ETIMEDOUT);

  // More than the socket buffers on both sides hold.
  const TcpError send = stream.SendAll(std::string(64 << 20, 'x'), clock.Now());
  EXPECT_EQ(send.kind, Kind::kTimedOut);
  EXPECT_EQ(send.os_error, ETIMEDOUT);
}

// A listener whose queue is full drops further connection requests, so a connect to it can
// only end by its deadline.
TEST(TcpStreamTest, AConnectThatIsNotAnsweredByItsDeadlineTimesOut) {
  ManualClock clock;
  Listener full(/*backlog=*/0);
  std::vector<TcpStream> queued;
  TcpError error;
  for (int i = 0; i < 8 && error.kind != Kind::kTimedOut; ++i) {
    TcpStream stream;
    error = Connect("127.0.0.1", full.port(), clock, clock.Now(), &stream);
    if (error.ok()) queued.push_back(std::move(stream));
  }
  EXPECT_EQ(error.kind, Kind::kTimedOut);
  EXPECT_EQ(error.os_error, ETIMEDOUT);
}

TEST(TcpStreamTest, HostsThatCannotBeReachedFailWithTheirReason) {
  std::uint16_t closed_port = 0;
  {
    Listener gone;
    closed_port = gone.port();
  }
  struct Case {
    const char* what;
    const char* host;
    std::uint16_t port;
    TcpFamily family;
    Kind kind;
    int os_error;
  } const cases[] = {
      {"nobody listens", "127.0.0.1", closed_port, TcpFamily::kIpv4, Kind::kOsError, ECONNREFUSED},
      {"a name no resolver knows", "nonexistent.invalid", 80, TcpFamily::kAny, Kind::kLookupFailed,
       EHOSTUNREACH},
      {"an IPv6 address where IPv4 is asked", "::1", 80, TcpFamily::kIpv4, Kind::kLookupFailed,
       EHOSTUNREACH},
  };
  for (const Case& c : cases) {
    TcpStream stream;
    const TcpError error = Connect(c.host, c.port, SystemClock(), SystemClock().Now() + seconds(10),
                                   &stream, c.family);
    EXPECT_EQ(error.kind, c.kind) << c.what;
    EXPECT_EQ(error.os_error, c.os_error) << c.what;
  }
}

}  // namespace
