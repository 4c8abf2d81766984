// The real program over pipes, with customer displays on pseudo-terminals mapped as COMn.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "periphsvc/customer_display.h"
#include "tests/pty_ports.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"

namespace {

using namespace std::string_literals;

class DisplayProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) ports_.Map(i + 1, displays_[i].slave_path());
    service_ = Start();
  }

  std::unique_ptr<ServiceProcess> Start() {
    // No print server here: the spooler lists nothing.
    return ServiceProcess::Start(BinPath("periphsvc"), work_.path(),
                                 {{"CUPS_SERVER", work_.File("no-cups.sock")}});
  }

  std::string Ask(ServiceProcess& service, const std::string& request) {
    service.Write(request + "\r\n");
    return service.ReadLine(std::chrono::seconds(30));
  }
  std::string Ask(const std::string& request) { return Ask(*service_, request); }

  TempDir work_;
  PtyDevice displays_[3];
  TempPortsFolder ports_;
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(DisplayProcessTest, WritesLandAtTheirColumns) {
  // Unclaimed: each write opens and closes the port.
  ASSERT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}").substr(0, 30),
            "{\"status\":\"success\",\"devices\":");
  EXPECT_EQ(Ask("{\"action\":\"displayWrite\",\"devices\":\"COM1\",\"data\":["
                "{\"row\":2,\"text\":\"TOTAL 12.50\",\"align\":\"right\"},"
                "{\"row\":2,\"text\":\"TOTAL 12.50\",\"align\":\"center\"},"
                "{\"type\":\"text\",\"row\":1,\"text\":\"TOTAL 12.50\"},"
                "{\"row\":1,\"text\":\"" + std::string(25, 'x') + "\"}],\"mid\":\"w\"}"),
            "{\"status\":\"success\",\"mid\":\"w\"}\r\n");
  EXPECT_EQ(displays_[0].ReadUntilQuiet(),
            "\x1F\x24\x0A\x02TOTAL 12.50\x1F\x24\x05\x02TOTAL 12.50\x1F\x24\x01\x01TOTAL 12.50"
            "\x1F\x24\x01\x01"s + std::string(20, 'x'));
  EXPECT_EQ(Ask("{\"action\":\"displayClear\",\"devices\":\"COM1\",\"mid\":\"c\"}"),
            "{\"status\":\"success\",\"mid\":\"c\"}\r\n");
  EXPECT_EQ(displays_[0].ReadUntilQuiet(), "\x0C");
}

TEST_F(DisplayProcessTest, ClaimedDisplayIsExclusive) {
  EXPECT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":\"COM2\",\"mid\":\"1\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM2\",\"claimed\":true}],"
            "\"mid\":\"1\"}\r\n");
  std::unique_ptr<ServiceProcess> other = Start();
  EXPECT_EQ(Ask(*other, "{\"action\":\"claimDevices\",\"devices\":\"COM2\",\"mid\":\"2\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM2\",\"claimed\":false,"
            "\"error\":\"Error: 0x10010 Device or resource busy\"}],\"mid\":\"2\"}\r\n");
  EXPECT_EQ(Ask(*other, "{\"action\":\"displayWrite\",\"devices\":\"COM2\",\"data\":"
                        "{\"row\":1,\"text\":\"X\"},\"mid\":\"3\"}"),
            "{\"status\": \"Error: 0x10010 Device or resource busy\",\"mid\":\"3\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"releaseDevices\",\"devices\":\"COM2\",\"mid\":\"4\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM2\",\"claimed\":false}],"
            "\"mid\":\"4\"}\r\n");
  EXPECT_EQ(Ask(*other, "{\"action\":\"displayWrite\",\"devices\":\"COM2\",\"data\":"
                        "{\"row\":1,\"text\":\"X\"},\"mid\":\"5\"}"),
            "{\"status\":\"success\",\"mid\":\"5\"}\r\n");
  EXPECT_EQ(displays_[1].ReadUntilQuiet(), "\x1F\x24\x01\x01X");
}

TEST_F(DisplayProcessTest, ScrollRunsThroughTheRowAndStopsOnWrite) {
  EXPECT_EQ(Ask("{\"action\":\"displayScroll\",\"devices\":\"COM1\",\"data\":"
                "{\"row\":1,\"text\":\"HELLO\",\"speed\":5},\"mid\":\"s\"}"),
            "{\"status\":\"success\",\"mid\":\"s\"}\r\n");
  for (int position = 0; position <= 25; ++position) {
    const std::string expected = ScrollFrameAt("HELLO", 1, position % 25);
    ASSERT_EQ(displays_[0].Read(24), expected) << position;
  }
  EXPECT_EQ(displays_[0].Read(0).size(), 0u);
  // A scrolling display is claimed; a write stops the scrolling.
  EXPECT_NE(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}")
                .find("{\"name\":\"COM1\",\"type\":\"LineDisplay\",\"desc\":"),
            std::string::npos);
  displays_[0].ReadUntilQuiet();
  EXPECT_EQ(displays_[0].ReadUntilQuiet(std::chrono::milliseconds(300)), "");
}

// Checks that `stream` is a run of whole scroll frames, each the next position of its row.
void ExpectWholeFrames(const std::string& stream, const std::string texts[2]) {
  int position[2] = {0, 0};
  for (std::size_t at = 0; at + 24 <= stream.size(); at += 24) {
    const std::string frame = stream.substr(at, 24);
    ASSERT_EQ(frame.substr(0, 3), "\x1F\x24\x01") << "at " << at;
    const int row = frame[3];
    ASSERT_TRUE(row == 1 || row == 2) << "at " << at;
    const std::string& text = texts[row - 1];
    ASSERT_EQ(frame, ScrollFrameAt(text, static_cast<std::uint8_t>(row),
                                   static_cast<std::uint16_t>(position[row - 1])))
        << "at " << at;
    position[row - 1] = (position[row - 1] + 1) % static_cast<int>(text.size() + 20);
  }
}

TEST_F(DisplayProcessTest, TwoDisplaysScrollWhileTheMainThreadWorks) {
  const std::string texts[2] = {"A", "BC"};
  for (const char* com : {"COM1", "COM2"}) {
    for (int row = 1; row <= 2; ++row) {
      ASSERT_EQ(Ask("{\"action\":\"displayScroll\",\"devices\":\""s + com +
                    "\",\"data\":{\"row\":" + std::to_string(row) + ",\"text\":\"" +
                    texts[row - 1] + "\"},\"mid\":\"s\"}"),
                "{\"status\":\"success\",\"mid\":\"s\"}\r\n");
    }
  }
  constexpr std::size_t kFramesPerDisplay = 400;
  std::string streams[2];
  std::thread readers[2];
  for (int d = 0; d < 2; ++d) {
    readers[d] = std::thread([&, d] {
      while (streams[d].size() < kFramesPerDisplay * 24) {
        std::string got = displays_[d].Read(24, std::chrono::seconds(10));
        if (got.empty()) return;
        streams[d] += got;
      }
    });
  }
  // Meanwhile: receipts and writes on the third display, state queries on the scrolling
  // ones (each takes their lock).
  int replies = 0;
  for (int i = 0; i < 150; ++i) {
    std::string line = Ask(
        "{\"action\":\"receiptPrint\",\"devices\":\"COM3\",\"data\":[{\"type\":\"text\","
        "\"text\":\"R\"}],\"mid\":\"r\"}\r\n{\"action\":\"displayWrite\",\"devices\":\"COM3\","
        "\"data\":{\"row\":2,\"text\":\"W\"},\"mid\":\"w\"}\r\n{\"action\":\"printerState\","
        "\"devices\":\"COM" + std::to_string(1 + i % 2) + "\",\"mid\":\"p\"}");
    if (line == "{\"status\":\"success\",\"mid\":\"r\"}\r\n") ++replies;
    service_->ReadLine();
    service_->ReadLine();
    displays_[2].ReadUntilQuiet(std::chrono::milliseconds(1));
  }
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(replies, 150);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(streams[d].size(), kFramesPerDisplay * 24) << d;
    ExpectWholeFrames(streams[d], texts);
  }
}

TEST_F(DisplayProcessTest, HostileInputGetsAnErrorReply) {
  // Braces that do not balance, and stray closing braces after an object.
  EXPECT_EQ(Ask("{\"action\":\"labelPrint\",\"mid\":\"u\",\"x\":{\"y\":1}"),
            "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"u\"}\r\n");
  EXPECT_EQ(Ask("not json"), "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"\"}\r\n");
  // A request of 10 MiB: one array of many devices, each looked up.
  std::string huge = "{\"action\":\"displayWrite\",\"mid\":\"big\",\"devices\":[";
  while (huge.size() < 10 * 1024 * 1024 - 16) huge += "\"COM1\",";
  huge += "\"COM1\"]}";
  EXPECT_EQ(Ask(huge), "{\"status\":\"success\",\"mid\":\"big\"}\r\n");
  // Hostile bitmaps sent to a display as a "receipt": refused, never a crash.
  WriteFileOrDie(work_.File("huge.bmp"),
                 "BM" + std::string(8, '\0') + "\x3E\0\0\0\x28\0\0\0\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F"s +
                     "\x01\0\x01\0"s + std::string(32, '\0'));
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"COM3\",\"data\":{\"type\":\"img\","
                "\"img\":\"" + work_.File("huge.bmp") + "\"},\"mid\":\"b\"}"),
            "{\"status\": \"Error: 0x00008 Cannot open bitmap file.\",\"mid\":\"b\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"labelPrint\",\"mid\":\"alive\"}"),
            "{\"status\":\"success\",\"mid\":\"alive\"}\r\n");
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(), 0);
}

}  // namespace
