// The status exchange over real sockets: the platform connector against a fake network
// printer on 127.0.0.1 that answers from a scripted condition and records what it got.
#include "periphsvc/status_exchange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/fake_printer.h"

namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

const std::string kThreeRequests = "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s;
// Short waits keep the silent cases quick. Where the printer answers, the wait ends with its
// answer, so a long one costs nothing and keeps a busy machine from failing the case.
const StatusTimings kTimings{milliseconds(300), milliseconds(100)};
const StatusTimings kAnsweredTimings{milliseconds(5000), milliseconds(5000)};

std::string Bytes(const RealtimeAnswers& a) {
  std::string bytes;
  for (const auto& answer : {a.printer, a.offline, a.paper_sensor}) {
    if (answer) bytes += static_cast<char>(*answer);
  }
  return bytes;
}

class StatusExchangeTest : public ::testing::Test {
 protected:
  RealtimeAnswers Ask(const StatusTimings& timings = kTimings) {
    return AskRealtimeStatus(*connector_, "127.0.0.1", static_cast<std::uint16_t>(printer_.port()),
                             timings);
  }

  FakePrinter printer_;
  std::unique_ptr<NetworkConnector> connector_ = CreateSocketConnector(SystemClock());
};

TEST_F(StatusExchangeTest, ThreeRequestsAndTheirAnswers) {
  struct Case {
    FakePrinter::Condition condition;
    std::string answers;
  };
  const Case cases[] = {
      {{}, "\x12\x12\x12"s},
      {{.drawer_signal_high = true}, "\x16\x12\x12"s},
      {{.offline = true, .cover_open = true}, "\x1A\x16\x12"s},
      {{.paper_near_end = true}, "\x12\x12\x1E"s},
      {{.paper_end = true, .error = true}, "\x12\x72\x72"s},
  };
  std::size_t connections = 0;
  for (const Case& c : cases) {
    printer_.SetCondition(c.condition);
    EXPECT_EQ(Bytes(Ask(kAnsweredTimings)), c.answers);
    // Only the three requests travel on the status connection, and no job is made.
    EXPECT_EQ(printer_.WaitStatusConnections(++connections).back(), kThreeRequests);
  }
  EXPECT_TRUE(printer_.TakeJobs().empty());
}

// Silence, bytes without the fixed bits and late answers are no answers; the exchange ends
// at the first one, so a late byte is never taken for the next answer.
TEST_F(StatusExchangeTest, NoAnswerInTimeOrGarbageGivesNone) {
  const std::pair<FakePrinter::StatusReply, milliseconds> replies[] = {
      {FakePrinter::StatusReply::kSilent, milliseconds(0)},
      {FakePrinter::StatusReply::kGarbage, milliseconds(0)},
      {FakePrinter::StatusReply::kSlow, milliseconds(400)},
  };
  std::size_t connections = 0;
  for (const auto& [reply, delay] : replies) {
    printer_.SetStatusReply(reply, delay);
    EXPECT_TRUE(Ask().empty());
    EXPECT_EQ(printer_.WaitStatusConnections(++connections).back(), "\x10\x04\x01"s);
  }
  // A slow printer within the answer wait is believed.
  printer_.SetStatusReply(FakePrinter::StatusReply::kSlow, milliseconds(20));
  EXPECT_EQ(Bytes(Ask(kAnsweredTimings)), "\x12\x12\x12"s);
}

// A status byte the printer sends on its own when the connection opens is no answer, and an
// answer of two bytes is not believed, nor is its second byte taken for the next answer.
TEST_F(StatusExchangeTest, StrayBytesAreNeverTakenForAnswers) {
  // A settle wait long enough that the greeting is surely in before the first request.
  const StatusTimings timings{milliseconds(5000), milliseconds(5000), milliseconds(1000)};
  const auto ask = [&] {
    return AskRealtimeStatus(*connector_, "127.0.0.1", static_cast<std::uint16_t>(printer_.port()),
                             timings);
  };
  printer_.SetGreeting("\x1E"s);  // reads as offline with the drawer signal high
  EXPECT_EQ(Bytes(ask()), "\x12\x12\x12"s);
  EXPECT_EQ(printer_.WaitStatusConnections(1).back(), kThreeRequests);
  printer_.SetGreeting("");
  printer_.SetStatusReply(
      FakePrinter::StatusReply::kTwoBytes);  // 12 16: the 16 reads as cover open
  EXPECT_TRUE(ask().empty());
  EXPECT_EQ(printer_.WaitStatusConnections(2).back(), "\x10\x04\x01"s);
}

// A port where nothing listens refuses; the exchange gives no answers and returns.
TEST_F(StatusExchangeTest, RefusedConnectionGivesNone) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(fd);  // bound, never listening: the port is free and closed
  EXPECT_TRUE(AskRealtimeStatus(*connector_, "127.0.0.1", ntohs(addr.sin_port), kTimings).empty());
}

// The real connector and link report each failure as the socket error it stands for, and
// move the printer's bytes exactly.
TEST(SocketConnectorTest, BytesTravelExactlyAndFailuresAreSocketErrors) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::unique_ptr<NetworkConnector> connector = CreateSocketConnector(SystemClock());
  std::unique_ptr<NetworkLink> link;

  EXPECT_EQ(connector->Connect("nonexistent.invalid", 9100, milliseconds(5000), &link),
            OsError(EHOSTUNREACH));
  ASSERT_EQ(connector->Connect("localhost", ntohs(addr.sin_port), milliseconds(5000), &link),
            kSuccess);
  const int printer = accept(listener, nullptr, nullptr);
  close(listener);
  std::uint8_t byte = 0;
  EXPECT_EQ(link->ReceiveByte(milliseconds(0), &byte), OsError(ETIMEDOUT));  // nothing sent

  EXPECT_EQ(link->Send(kThreeRequests), kSuccess);
  std::string arrived(kThreeRequests.size(), '\0');
  EXPECT_EQ(recv(printer, arrived.data(), arrived.size(), MSG_WAITALL),
            static_cast<ssize_t>(arrived.size()));
  EXPECT_EQ(arrived, kThreeRequests);
  ASSERT_EQ(send(printer, "\x12", 1, 0), 1);
  EXPECT_EQ(link->ReceiveByte(milliseconds(5000), &byte), kSuccess);
  EXPECT_EQ(byte, 0x12);

  close(printer);  // the printer hangs up
  EXPECT_EQ(link->ReceiveByte(milliseconds(5000), &byte), OsError(ECONNRESET));
}

}  // namespace
