// The real program over pipes, with customer displays on pseudo-terminals mapped as COMn.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "periphsvc/customer_display.h"
#include "tests/picture_files.h"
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
                "{\"row\":1,\"text\":\"" +
                std::string(25, 'x') +
                "\"},"
                "{\"row\":2,\"align\":\"center\",\"text\":\"" +
                std::string(22, 'y') +
                "\"}],"
                "\"mid\":\"w\"}"),
            "{\"status\":\"success\",\"mid\":\"w\"}\r\n");
  EXPECT_EQ(displays_[0].ReadUntilQuiet(),
            "\x1F\x24\x0A\x02TOTAL 12.50\x1F\x24\x05\x02TOTAL 12.50\x1F\x24\x01\x01TOTAL 12.50"
            "\x1F\x24\x01\x01"s +
                std::string(20, 'x') + "\x1F\x24\x01\x02"s + std::string(20, 'y'));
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
  EXPECT_EQ(Ask(*other,
                "{\"action\":\"displayWrite\",\"devices\":\"COM2\",\"data\":"
                "{\"row\":1,\"text\":\"X\"},\"mid\":\"3\"}"),
            "{\"status\": \"Error: 0x10010 Device or resource busy\",\"mid\":\"3\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"releaseDevices\",\"devices\":\"COM2\",\"mid\":\"4\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM2\",\"claimed\":false}],"
            "\"mid\":\"4\"}\r\n");
  EXPECT_EQ(Ask(*other,
                "{\"action\":\"displayWrite\",\"devices\":\"COM2\",\"data\":"
                "{\"row\":1,\"text\":\"X\"},\"mid\":\"5\"}"),
            "{\"status\":\"success\",\"mid\":\"5\"}\r\n");
  EXPECT_EQ(displays_[1].ReadUntilQuiet(), "\x1F\x24\x01\x01X");
}

// The current device stays the claimed display, but cut and drawer pulses are receipt
// printer commands: requests naming no device send the display none of their bytes.
TEST_F(DisplayProcessTest, CutAndDrawerNeverReachADisplay) {
  ASSERT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":\"COM1\",\"mid\":\"c\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM1\",\"claimed\":true}],"
            "\"mid\":\"c\"}\r\n");
  const std::string flags = "\"cut\":true,\"drawer\":true,\"drawer2\":true,\"mid\":\"f\"}";
  EXPECT_EQ(Ask("{\"action\":\"drawerState\"," + flags),
            "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"f\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\"," + flags),
            "{\"status\":\"success\",\"mid\":\"f\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"drawerOpen\"," + flags),
            "{\"status\":\"success\",\"mid\":\"f\"}\r\n");
  std::string list;
  for (int com = 1; com <= 3; ++com) {
    list += std::string(com > 1 ? "," : "") + "{\"name\":\"COM" + std::to_string(com) +
            "\",\"type\":\"LineDisplay\",\"desc\":\"Communications Port \",\"claimed\":" +
            (com == 1 ? "true" : "false") + "}";
  }
  EXPECT_EQ(Ask("{\"action\":\"getDevices\"," + flags),
            "{\"status\":\"success\",\"devices\":[" + list + "],\"mid\":\"f\"}\r\n");
  EXPECT_EQ(displays_[0].ReadUntilQuiet(), "");
  // The display is still the current device: a clear naming none reaches it.
  EXPECT_EQ(Ask("{\"action\":\"labelPrint\",\"clear\":true,\"mid\":\"x\"}"),
            "{\"status\":\"success\",\"mid\":\"x\"}\r\n");
  EXPECT_EQ(displays_[0].ReadUntilQuiet(), "\x0C");
}

// Everything that arrives within `wait`: bounded, so a display that never falls quiet
// fails the test instead of hanging it.
std::string Drain(PtyDevice& display, std::chrono::milliseconds wait = std::chrono::seconds(1)) {
  return display.Read(1 << 20, wait);
}

TEST_F(DisplayProcessTest, ScrollRunsThroughTheRowAndStops) {
  const std::string scroll =
      "{\"action\":\"displayScroll\",\"devices\":\"COM1\",\"data\":"
      "{\"row\":1,\"text\":\"HELLO\",\"speed\":5},\"mid\":\"s\"}";
  EXPECT_EQ(Ask(scroll), "{\"status\":\"success\",\"mid\":\"s\"}\r\n");
  std::vector<std::string> frames;
  for (int position = 0; position <= 25; ++position) frames.push_back(displays_[0].Read(24));
  const std::string head = "\x1F\x24\x01\x01"s;
  EXPECT_EQ(frames[0], head + std::string(19, ' ') + "H");
  EXPECT_EQ(frames[19], head + "HELLO" + std::string(15, ' '));
  EXPECT_EQ(frames[24], head + std::string(20, ' '));
  EXPECT_EQ(frames[25], frames[0]);  // and again from position 0
  for (int position = 0; position <= 25; ++position) {
    EXPECT_EQ(frames[position], ScrollFrameAt("HELLO", 1, position % 25)) << position;
  }
  // A write stops the scrolling: whole frames, then the write, then nothing.
  EXPECT_EQ(Ask("{\"action\":\"displayWrite\",\"devices\":\"COM1\",\"data\":"
                "{\"row\":2,\"text\":\"STOP\"},\"mid\":\"w\"}"),
            "{\"status\":\"success\",\"mid\":\"w\"}\r\n");
  std::string tail = Drain(displays_[0]);
  ASSERT_GE(tail.size(), 8u);
  EXPECT_EQ(tail.substr(tail.size() - 8), "\x1F\x24\x01\x02STOP"s);
  EXPECT_EQ((tail.size() - 8) % 24, 0u);
  EXPECT_EQ(Drain(displays_[0], std::chrono::milliseconds(500)), "");
  // Restarted, it begins at position 0 again; a getDevices stops it, and a row other than
  // 1 or 2 changes nothing.
  EXPECT_EQ(Ask(scroll), "{\"status\":\"success\",\"mid\":\"s\"}\r\n");
  EXPECT_EQ(displays_[0].Read(24), frames[0]);
  EXPECT_NE(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}")
                .find("{\"name\":\"COM1\",\"type\":\"LineDisplay\",\"desc\":"),
            std::string::npos);
  EXPECT_EQ(Drain(displays_[0]).size() % 24, 0u);
  EXPECT_EQ(Drain(displays_[0], std::chrono::milliseconds(500)), "");
  EXPECT_EQ(Ask("{\"action\":\"displayScroll\",\"devices\":\"COM1\",\"data\":"
                "{\"row\":3,\"text\":\"HELLO\"},\"mid\":\"3\"}"),
            "{\"status\":\"success\",\"mid\":\"3\"}\r\n");
  EXPECT_EQ(Drain(displays_[0], std::chrono::milliseconds(500)), "");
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
  constexpr std::size_t kFramesPerDisplay = 1500;
  std::string streams[2];
  std::atomic<int> readers_done{0};
  std::thread readers[2];
  for (int d = 0; d < 2; ++d) {
    readers[d] = std::thread([&, d] {
      while (streams[d].size() < kFramesPerDisplay * 24) {
        std::string got = displays_[d].Read(24, std::chrono::seconds(10));
        if (got.empty()) break;
        streams[d] += got;
      }
      ++readers_done;
    });
  }
  // Meanwhile, until both have their frames: receipts and writes on the third display,
  // state queries on the scrolling ones (each takes their lock).
  const std::string receipt = "\x1B\x21\x00\x1B\x61\x00R\x1B\x21\x00\r\n"s;
  const std::string write = "\x1F\x24\x01\x02W"s;
  int rounds = 0;
  int good_replies = 0;
  std::string third;
  while (readers_done < 2) {
    service_->Write(
        "{\"action\":\"receiptPrint\",\"devices\":\"COM3\",\"data\":[{\"type\":\"text\","
        "\"text\":\"R\"}],\"mid\":\"r\"}\r\n{\"action\":\"displayWrite\",\"devices\":\"COM3\","
        "\"data\":{\"row\":2,\"text\":\"W\"},\"mid\":\"w\"}\r\n{\"action\":\"printerState\","
        "\"devices\":\"COM" +
        std::to_string(1 + rounds % 2) + "\",\"mid\":\"p\"}\r\n");
    std::string replies;
    for (int i = 0; i < 3; ++i) replies += service_->ReadLine(std::chrono::seconds(30));
    if (replies ==
        "{\"status\":\"success\",\"mid\":\"r\"}\r\n"
        "{\"status\":\"success\",\"mid\":\"w\"}\r\n"
        "{\"status\":\"success\",\"state\":\"\",\"mid\":\"p\"}\r\n") {
      ++good_replies;
    }
    ++rounds;
    third += displays_[2].ReadUntilQuiet(std::chrono::milliseconds(1));
  }
  for (std::thread& t : readers) t.join();
  third += displays_[2].ReadUntilQuiet();
  EXPECT_EQ(good_replies, rounds);
  std::string expected_third;
  for (int i = 0; i < rounds; ++i) expected_third += receipt + write;
  EXPECT_EQ(third, expected_third) << rounds << " rounds";
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(streams[d].size(), kFramesPerDisplay * 24) << d;
    ExpectWholeFrames(streams[d], texts);
  }
}

// A BMP file header and info header with the given fields, no palette, then `pixels`.
std::string BmpFile(std::int32_t width, std::int32_t height, std::uint16_t bits,
                    std::uint32_t pixel_offset, const std::string& pixels) {
  BmpFields bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bits_per_pixel = bits;
  bmp.rows = pixels;
  bmp.pixel_offset = pixel_offset;
  return WriteBmp(bmp);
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
  // Beyond 10 MiB: the first 10 MiB are answered as bad JSON, the rest as text that is no
  // request; the service goes on.
  std::string over = "{\"action\":\"displayWrite\",\"mid\":\"over\",\"devices\":[";
  while (over.size() < 10 * 1024 * 1024 + 4096) over += "\"COM1\",";
  service_->Write(over + "\"COM1\"]}\r\n{\"action\":\"labelPrint\",\"mid\":\"alive\"}\r\n");
  EXPECT_EQ(service_->ReadLine(std::chrono::seconds(60)),
            "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"over\"}\r\n");
  for (int i = 0;; ++i) {
    const std::string line = service_->ReadLine(std::chrono::seconds(30));
    if (line == "{\"status\":\"success\",\"mid\":\"alive\"}\r\n") break;
    ASSERT_EQ(line, "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"\"}\r\n");
    ASSERT_LT(i, 100);
  }
  // Hostile bitmaps sent to a display as a "receipt": refused, never a crash or overrun.
  const std::string rows(4 * 8, '\0');  // 8 rows of a 16-dot 1-bit image
  const std::string bitmaps[] = {
      "",
      "BM",
      "not a bitmap at all, but long enough to hold a header's fields",
      BmpFile(16, 8, 1, 54, rows.substr(0, 31)),                    // truncated pixel data
      BmpFile(16, 8, 1, 54, rows).substr(0, 40),                    // truncated header
      BmpFile(0, 8, 1, 54, rows),                                   // width 0
      BmpFile(-16, 8, 1, 54, rows),                                 // negative width
      BmpFile(16, 0, 1, 54, rows),                                  // height 0
      BmpFile(16, 8, 24, 54, rows),                                 // 24 bits per pixel
      BmpFile(16, 8, 1, 0xFFFFFFF0, rows),                          // pixels beyond the file
      BmpFile(0x7FFFFFFF, 0x7FFFFFFF, 1, 54, rows),                 // enormous both ways
      BmpFile(16, -0x7FFFFFFF, 1, 54, rows),                        // enormous, top-down
      BmpFile(65535, 1000, 1, 54, std::string(8192 * 1000, '\0')),  // beyond the print buffer
  };
  for (std::size_t i = 0; i < std::size(bitmaps); ++i) {
    WriteFileOrDie(work_.File("hostile.bmp"), bitmaps[i]);
    EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"COM3\",\"data\":{\"type\":\"img\","
                  "\"img\":\"" +
                  work_.File("hostile.bmp") + "\"},\"mid\":\"b\"}"),
              "{\"status\": \"Error: 0x00008 Cannot open bitmap file.\",\"mid\":\"b\"}\r\n")
        << i;
  }
  // An image path too long for its buffer is refused as bad JSON, not tried cut.
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"mid\":\"p\",\"devices\":\"COM3\",\"data\":"
                "{\"type\":\"img\",\"img\":\"" +
                std::string(300, 'x') + "\"}}"),
            "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"p\"}\r\n");
  EXPECT_EQ(displays_[2].ReadUntilQuiet(), "");  // nothing of it reached the device
  EXPECT_EQ(Ask("{\"action\":\"labelPrint\",\"mid\":\"alive\"}"),
            "{\"status\":\"success\",\"mid\":\"alive\"}\r\n");
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(), 0);
}

// A front-end that stops reading replies must not kill the service: the write fails, the
// service carries on and ends normally when its input closes.
TEST(PeriphsvcOutput, ClosedOutputIsNoReasonToDie) {
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  TempDir work;
  TempPortsFolder no_ports;
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).rfind("CUPS_SERVER=", 0) != 0) env_text.emplace_back(*e);
  }
  env_text.push_back("CUPS_SERVER=" + work.File("no-cups.sock"));
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = BinPath("periphsvc");
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(out[0]);  // nobody reads the replies
  const std::string requests = "{\"action\":\"labelPrint\",\"mid\":\"1\"}\r\n";
  ASSERT_EQ(write(in[1], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(in[1], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
  close(in[1]);
  int status = 0;
  pid_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the service did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
