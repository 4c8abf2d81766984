// The simulator itself, driven from the slave side of a bare pty: what the service tests
// rely on it to do.
#include "pinpadsvc/tests/pad_simulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

class PadSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // Without raw mode the terminal would act on control bytes instead of passing them on: 03 is
    // by default the interrupt character and 04 end of file, and both occur in frames and answers.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  // Runs after the test body, whose local simulator has by then joined its thread, so the master
  // is no longer in use when it closes.
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(slave_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the pad sent until it has been quiet for 300 ms.
  std::string Heard() {
    std::string got;
    pollfd p{slave_, POLLIN, 0};
    // The 300 ms start anew after each read, so an answer arriving in pieces is still gathered
    // whole.
    while (poll(&p, 1, 300) > 0) {
      char buffer[256];
      ssize_t n = read(slave_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PadSimulatorTest, AnswersFramesAndRecordsEverything) {
  PadSimulator pad(master_);
  Send(std::string("\x02\x03\x03", 3));
  EXPECT_EQ(Heard(), "\x06");
  Send(std::string("\x02\x03\x04", 3));  // wrong LRC
  EXPECT_EQ(Heard(), "\x15");
  pad.SetPinData("KSN0PIN0");
  // The literal is split after \x1C because the D that follows is a hex digit and would be read as
  // part of the escape.
  Send(
      PadSimulator::Frame("70123\x1C"
                          "D12.34"));
  EXPECT_EQ(Heard(), "\x06" + PadSimulator::Frame("710KSN0PIN0"));
  // A lone ACK starts no frame and gets no answer, so the test waits for it to be recorded; it
  // shows up in Received() but not among the three frames.
  Send("\x06");
  ASSERT_TRUE(pad.WaitForTail("\x06"));
  std::vector<SimFrame> frames = pad.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].lrc_ok);
  EXPECT_FALSE(frames[1].lrc_ok);
  EXPECT_EQ(pad.Received(), std::string("\x02\x03\x03\x02\x03\x04", 6) +
                                PadSimulator::Frame("70123\x1C"
                                                    "D12.34") +
                                "\x06");
}

TEST_F(PadSimulatorTest, AnswersAsTheTestAsks) {
  PadSimulator pad(master_);
  pad.QueueAnswers({PadAnswer::kNak, PadAnswer::kEot, PadAnswer::kGarbage, PadAnswer::kSilence});
  const std::string check("\x02\x03\x03", 3);
  for (const char* expected : {"\x15", "\x04", "\x7F", ""}) {
    Send(check);
    EXPECT_EQ(Heard(), expected);
  }
  Send(check);  // the queue is spent: ACK again
  EXPECT_EQ(Heard(), "\x06");
  // The scripted bytes go out as they are, without framing, so the pad sends ACK and then a bare
  // EOT in place of its default reply.
  pad.SetReply("19", std::string(1, 0x04));
  Send(PadSimulator::Frame("191", true));
  EXPECT_EQ(Heard(), "\x06\x04");
}

TEST_F(PadSimulatorTest, AnswersOnlyAtItsLineSpeed) {
  PadSimulator pad(master_);
  pad.SetLineSpeed(9600);
  termios line{};
  tcgetattr(slave_, &line);
  // A pty carries the bytes at any setting, so the silence here comes from the simulator's own
  // speed check.
  cfsetspeed(&line, B1200);
  tcsetattr(slave_, TCSANOW, &line);
  Send(std::string("\x02\x03\x03", 3));
  EXPECT_EQ(Heard(), "");
  cfsetspeed(&line, B9600);
  tcsetattr(slave_, TCSANOW, &line);
  Send(std::string("\x02\x03\x03", 3));
  EXPECT_EQ(Heard(), "\x06");
}

}  // namespace
