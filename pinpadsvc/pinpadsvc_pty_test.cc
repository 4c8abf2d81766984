// The service as the front-end runs it, over pipes, with simulated pads on pseudo-terminals
// reached as COMn through a temporary ports folder: exact frames at the pad, exact replies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "pinpadsvc/tests/pad_simulator.h"
#include "tests/pty_ports.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kAck(1, 0x06);
const std::string kCheckFrame("\x02\x03\x03", 3);
const std::string kTransactionEnd("\x02\x37\x32\x03\x06", 5);

// The service beside this test program (both land in build/bin); POS_BIN_DIR does not
// reach every test through ctest's environment.
std::string ServicePath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return BinPath("pinpadsvc");
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "pinpadsvc";
}

// A simulated pad on COM<number>.
struct SimulatedPad {
  explicit SimulatedPad(TempPortsFolder& folder, int number) {
    folder.Map(number, pty.slave_path());
  }
  PtyDevice pty;
  PadSimulator pad{pty.master_fd()};
};

class PinpadServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com3_.pty.ok());
    service_ = ServiceProcess::Start(ServicePath(), "", {{"POS_PORTS_DIR", folder_.path()}});
    ASSERT_NE(service_, nullptr);
  }
  std::string Ask(const std::string& request) {
    service_->Write(request + "\r\n");
    return service_->ReadLine(std::chrono::seconds(20));
  }
  void Init() {
    ASSERT_EQ(Ask(R"({"action":"init","port":"3","baudRate":"9600","mid":"1"})"),
              "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
    com3_.pad.ClearReceived();
  }

  TempPortsFolder folder_;
  SimulatedPad com3_{folder_, 3};
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(PinpadServiceTest, FramesAtThePadAreExact) {
  ASSERT_EQ(Ask(R"({"action":"init","port":"3","baudRate":"9600","mid":"1"})"),
            "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(com3_.pad.Received(), kCheckFrame);
  com3_.pad.ClearReceived();

  EXPECT_EQ(Ask(R"({"action":"display","string":"HELLO","mid":"2"})"),
            "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
  EXPECT_EQ(com3_.pad.Received(), std::string("\x02\x5A\x32\x1A\x48\x45\x4C\x4C\x4F\x03\x33", 11));
  com3_.pad.ClearReceived();

  EXPECT_EQ(
      Ask(R"({"action":"pinRequest","account":"4000123412341234","D/C":"D","amount":"1234","engine":"1","mid":"3"})"),
      "{\"status\":\"success\",\"pin\":\"0123456789ABCDEF FFFF9876543210E00001\","
      "\"mid\":\"3\"}\r\n");
  ASSERT_TRUE(com3_.pad.WaitForTail(kTransactionEnd));
  EXPECT_EQ(com3_.pad.Received(), std::string("\x0F\x31\x39\x31\x0E\x37", 6) + kAck +
                                      PadSimulator::Frame("704000123412341234\x1C"
                                                          "D12.34") +
                                      kAck + kTransactionEnd);
  for (const auto& [amount, text] : {std::pair{"5", "0.05"}, std::pair{"0", "0.00"}}) {
    com3_.pad.ClearReceived();
    service_->Write(std::string("PINREQUEST 77 C ") + amount + "\r\n");
    EXPECT_EQ(service_->ReadLine(20s), "0123456789ABCDEF FFFF9876543210E00001\r\n");
    ASSERT_TRUE(com3_.pad.WaitForTail(kTransactionEnd));
    EXPECT_EQ(com3_.pad.Frames().at(1).bytes, PadSimulator::Frame(std::string("7077\x1C"
                                                                              "C") +
                                                                  text));
  }
}

TEST_F(PinpadServiceTest, NakIsFinalAndSilenceTimesOut) {
  Init();
  com3_.pad.QueueAnswers({PadAnswer::kNak});
  EXPECT_EQ(Ask(R"({"action":"check","mid":"2"})"),
            "{\"status\":\"Error: 0x00009 Read NAK from PinPad\",\"mid\":\"2\"}\r\n");
  ASSERT_TRUE(com3_.pad.WaitForTail("\x0C"));
  EXPECT_EQ(com3_.pad.Received(), kCheckFrame + "\x0C");  // never sent again

  com3_.pad.SetAnswer(PadAnswer::kSilence);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(R"({"action":"display","string":"X","mid":"3"})"),
            "{\"status\":\"Error: 0x00003 Time out PinPad\",\"mid\":\"3\"}\r\n");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 5s);  // loosely: a little more than half a second

  com3_.pad.SetAnswer(PadAnswer::kGarbage);
  EXPECT_EQ(Ask("{\"action\":\"display\",\"string\":\"X\",\"mid\":\"4\"}"),
            "{\"status\":\"Error: 0x00004 Bad answer from PinPad\",\"mid\":\"4\"}\r\n");
}

TEST_F(PinpadServiceTest, CancelAndUnfinishedReplies) {
  Init();
  com3_.pad.SetReply("70", std::string(1, 0x04));
  EXPECT_EQ(Ask(R"({"action":"pinRequest","account":"1","D/C":"D","amount":"1","mid":"2"})"),
            "{\"status\":\"Error: 0x00005 Press Cancel\",\"mid\":\"2\"}\r\n");
  ASSERT_TRUE(com3_.pad.WaitForTail(kTransactionEnd));

  // A key load reply ending in SO is never complete: its 3 s run out.
  com3_.pad.SetReply("90", PadSimulator::Frame("910", true));
  EXPECT_EQ(Ask(R"({"action":"setKey","key":"0123","ksn":"FF01","mid":"3"})"),
            "{\"status\":\"Error: 0x00003 Time out PinPad\",\"mid\":\"3\"}\r\n");
  com3_.pad.SetReply("90", PadSimulator::Frame("911"));
  EXPECT_EQ(Ask(R"({"action":"setKey","key":"0123","ksn":"FF01","mid":"4"})"),
            "{\"status\":\"Error: 0x00007 Key not save\",\"mid\":\"4\"}\r\n");
}

TEST_F(PinpadServiceTest, PinReplyWithoutPinDataIsABadAnswer) {
  Init();
  // Replies whose PIN data (from index 4 up to the first byte below "0") is empty.
  const std::string payloads[] = {"710", "710" + std::string(1, 0x1F) + "0123456789ABCDEF"};
  for (const std::string& payload : payloads) {
    com3_.pad.SetReply("70", PadSimulator::Frame(payload));
    // A successful request first, so that the plain-text command below really runs.
    ASSERT_EQ(Ask(R"({"action":"check","mid":"1"})"), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
    com3_.pad.ClearReceived();
    EXPECT_EQ(Ask("PINREQUEST 1 D 1"), "Error: 0x00004 Bad answer from PinPad\r\n");
    ASSERT_TRUE(com3_.pad.WaitForTail(kTransactionEnd));
    com3_.pad.ClearReceived();
    EXPECT_EQ(Ask(R"({"action":"pinRequest","account":"1","D/C":"D","amount":"1","mid":"2"})"),
              "{\"status\":\"Error: 0x00004 Bad answer from PinPad\",\"mid\":\"2\"}\r\n");
    ASSERT_TRUE(com3_.pad.WaitForTail(kTransactionEnd));
  }
}

TEST_F(PinpadServiceTest, SearchFindsPadsInPortOrderAtTheirRates) {
  SimulatedPad com7(folder_, 7);
  com3_.pad.SetLineSpeed(9600);
  EXPECT_EQ(Ask(R"({"action":"search","mid":"9"})"),
            "{\"status\":\"success\",\"pinpad\":[{\"port\":\"3\",\"baudRate\":\"9600\"},"
            "{\"port\":\"7\",\"baudRate\":\"1200\"}],\"mid\":\"9\"}\r\n");
  service_->Write("search 3\r\n");
  EXPECT_EQ(service_->ReadLine(20s), " 3 9600\r\n");
  EXPECT_EQ(service_->ReadLine(), "OK\r\n");
  // The search's own handles are closed: the pad can be opened at once.
  EXPECT_EQ(Ask(R"({"action":"open","port":"7","baudRate":"1200","mid":"10"})"),
            "{\"status\":\"success\",\"mid\":\"10\"}\r\n");
}

TEST_F(PinpadServiceTest, RequestSplitOverTwoWritesIsAnsweredOnce) {
  service_->Write("{\"action\":\"close\",");
  std::this_thread::sleep_for(100ms);
  service_->Write("\"mid\":\"5\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), "{\"status\":\"success\",\"mid\":\"5\"}\r\n");
  service_->Write("CLOSE\r\n");
  EXPECT_EQ(service_->ReadUntilQuiet(), "OK\r\n");
}

TEST_F(PinpadServiceTest, NoInputFromConsoleOrPadBreaksTheService) {
  Init();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  auto noise = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(byte(random));
    return s;
  };
  for (int i = 0; i < 20; ++i) {
    service_->Write(noise(1 + i * 97) + "\r\n");
    service_->ReadUntilQuiet(50ms);
  }
  service_->Write("{\"x\":\"" + noise(3000) + "\r\n");
  service_->ReadUntilQuiet();
  // Replies of noise, up to far beyond the 64-byte reply buffer (key load: 3 s at most).
  for (std::size_t size : {5, 64, 200, 1000}) {
    com3_.pad.SetReply("90", noise(size));
    service_->Write(R"({"action":"setKey","key":"1","ksn":"2","mid":"6"})"
                    "\r\n");
    EXPECT_NE(service_->ReadLine(20s), "") << size;
  }
  service_->ReadUntilQuiet();
  service_->Write("HELP\r\n");  // the last JSON outcome may be a failure: printed first
  service_->ReadUntilQuiet();
  EXPECT_EQ(Ask(R"({"action":"close","mid":"7"})"), "{\"status\":\"success\",\"mid\":\"7\"}\r\n");
}

TEST_F(PinpadServiceTest, TailOfAnOverlongLineNeverRuns) {
  constexpr std::size_t kRead = 16384;  // one read of standard input
  auto padded = [](std::string head, char fill) {
    head.resize(kRead, fill);
    return head;
  };
  // An open request filling the buffer, whose tail is a whole request of its own; and a
  // closed request padded to the buffer's size, whose tail is EXIT.
  service_->Write(padded(R"({"action":"display","mid":"1","string":")", 'x') +
                  R"({"action":"check","mid":"2"})"
                  "\r\n");
  EXPECT_EQ(service_->ReadLine(),
            "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"1\"}\r\n");
  service_->Write(padded(R"({"action":"close","mid":"3"})", ' ') + "EXIT\r\n");
  EXPECT_EQ(service_->ReadLine(), "{\"status\":\"success\",\"mid\":\"3\"}\r\n");
  EXPECT_EQ(Ask(R"({"action":"close","mid":"4"})"), "{\"status\":\"success\",\"mid\":\"4\"}\r\n");
  EXPECT_EQ(service_->ReadUntilQuiet(), "");
}

TEST_F(PinpadServiceTest, FrontEndThatStoppedReadingDoesNotEndTheService) {
  service_->CloseOutput();
  service_->Write(R"({"action":"init","port":"3","baudRate":"9600","mid":"1"})"s + "\r\n");
  ASSERT_TRUE(com3_.pad.WaitForTail(kCheckFrame));
  // The init's reply could not be written; the service still takes the next request.
  service_->Write(R"({"action":"display","string":"HI","mid":"2"})"s + "\r\n");
  EXPECT_TRUE(com3_.pad.WaitForTail(PadSimulator::Frame("Z2\x1AHI")));
  service_->Write("EXIT\r\n");
  EXPECT_EQ(service_->WaitExit(), 0);
}

TEST_F(PinpadServiceTest, ExitAndClosedInputEndTheService) {
  service_->Write("exit\r\n");
  EXPECT_EQ(service_->WaitExit(), 0);
  auto second = ServiceProcess::Start(ServicePath());
  ASSERT_NE(second, nullptr);
  second->CloseInput();
  EXPECT_EQ(second->WaitExit(), 0);
}

}  // namespace
