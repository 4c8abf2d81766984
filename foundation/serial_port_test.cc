// The termios backend against pseudo-terminals: the test plays the device on the master.
// Cases that hold for any serial port (round trip, busy ports, stale input, hang-up) are in
// tests/serial_port_contract_test.cc, which runs them on this backend and the fake.
#include "foundation/serial_port.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "foundation/error_text.h"
#include "tests/port_reads.h"
#include "tests/pty_ports.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Every field is 10, so a read's total limit grows with its length: multiplier times bytes asked
// for, plus the constant.
constexpr PortTimeouts k10ms{10, 10, 10, 10, 10};

std::string ErrorText(ResultCode rc) { return formatErrorText(rc, ServiceErrorTable{}); }

class SerialPortTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works without a pty. The
  // mapping sends COM3, the default name in Open, to the pty's slave side.
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    folder_.Map(3, pty_.slave_path());
  }

  // A failed open is recorded, but the helper still returns, because a fatal assertion cannot be
  // used in a function that returns a value. Callers therefore assert that the pointer is set
  // before they use it.
  std::unique_ptr<SerialPort> Open(PortShare share, const char* name = "COM3") {
    std::unique_ptr<SerialPort> port;
    ResultCode rc = ports_->Open(name, share, &port);
    EXPECT_RESULT_EQ(rc, kSuccess);
    return port;
  }

  PtyDevice pty_;
  TempPortsFolder folder_;
  std::unique_ptr<SerialPorts> ports_ = CreateTermiosPorts();
};

TEST_F(SerialPortTest, DeviceNamePrefixAndPlainPathOpenTheSameLine) {
  for (const char* name : {"\\\\.\\COM3", pty_.slave_path().c_str()}) {
    // The port closes at the end of each pass; otherwise the exclusive open under the second name
    // would meet the one still held.
    auto port = Open(PortShare::kExclusive, name);
    ASSERT_TRUE(port) << name;
    std::size_t written = 0;
    ASSERT_RESULT_EQ(port->Write("x", 1, &written), kSuccess);
    EXPECT_EQ(pty_.Read(1), "x") << name;
  }
}

TEST_F(SerialPortTest, AnotherProcessCannotOpenAHeldPort) {
  auto held = Open(PortShare::kExclusive);
  ASSERT_TRUE(held);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<SerialPort> port;
    ResultCode rc = CreateTermiosPorts()->Open("COM3", PortShare::kExclusive, &port);
    // _exit ends the child without running the fixture's destructors or the rest of gtest. The
    // exit status carries the answer to the parent: 0 for EBUSY, 1 for anything else.
    _exit(rc == OsError(EBUSY) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WIFEXITED is checked first, so a child killed by a signal does not count as a pass.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SerialPortTest, OpenFailuresCarryTheSystemError) {
  TempDir dir;
  // A regular file exists and can be opened, so this case gets past the ENOENT stage and must fail
  // because the file is no terminal.
  WriteFileOrDie(dir.File("plain"), "not a tty");
  folder_.Map(4, "/nonexistent/tty");
  struct Case {
    std::string name;
    ResultCode expected;
  } cases[] = {
      {"/nonexistent/tty", OsError(ENOENT)},
      {"COM4", OsError(ENOENT)},  // mapped, but the device is gone
      {dir.File("plain"), OsError(ENOTTY)},
  };
  for (const Case& c : cases) {
    // A fresh pointer for each case, so the check below shows that the failed open handed nothing
    // back.
    std::unique_ptr<SerialPort> port;
    EXPECT_EQ(ports_->Open(c.name, PortShare::kExclusive, &port), c.expected) << c.name;
    EXPECT_FALSE(port);
  }
}

TEST_F(SerialPortTest, ReadWithShortTimeoutsAndNoDataReturnsNothing) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  ASSERT_RESULT_EQ(port->SetTimeouts(k10ms), kSuccess);
  char buffer[64];
  // Starts at a value the read cannot produce here, so the zero below must have been written by
  // Read.
  std::size_t got = 99;
  const auto start = SteadyClock::now();
  EXPECT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(got, 0u);
  // For 64 bytes the total limit is 10 * 64 + 10 = 650 ms, which fits within this second.
  EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(1));
}

TEST_F(SerialPortTest, IntervalEndsTheReadWithTheBytesThatArrived) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  // A total of a minute: only the interval can end this read in good time.
  ASSERT_RESULT_EQ(port->SetTimeouts({50, 0, 60000, 0, 0}), kSuccess);
  pty_.Write("abc");
  char buffer[64];
  std::size_t got = 0;
  const auto start = SteadyClock::now();
  ASSERT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(std::string(buffer, got), "abc");
  // A read that ran to its total would take 60 s, so 30 s separates the two endings even on a slow
  // machine.
  EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(30));
}

TEST_F(SerialPortTest, BlockingReadReturnsWhenTheBufferIsFull) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  // With all time-outs zero a read waits until its buffer is full.
  ASSERT_RESULT_EQ(port->SetTimeouts({}), kSuccess);
  pty_.Write("0123456789");
  char buffer[4];
  std::size_t got = 0;
  ASSERT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(std::string(buffer, got), "0123");
  // Ten bytes were sent and four taken, so this read finds a full buffer's worth waiting. Two
  // bytes, "89", stay behind; a third read of four would block.
  ASSERT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(std::string(buffer, got), "4567");
}

TEST_F(SerialPortTest, MaxIntervalWithoutTotalReturnsWhatIsThere) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  // The largest interval with both read totals zero asks for an immediate return with the bytes
  // already received, even if there are none.
  ASSERT_RESULT_EQ(port->SetTimeouts({0xFFFFFFFF, 0, 0, 0, 0}), kSuccess);
  char buffer[16];
  std::size_t got = 99;
  ASSERT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(got, 0u);
  pty_.Write("hi");
  std::string seen = ReadFromPort(*port, 2);
  EXPECT_EQ(seen, "hi");
}

TEST_F(SerialPortTest, WriteThatCannotGoOutInTimeFailsWithTimeout) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  // The write multiplier is zero, so the limit is a flat 100 ms, whatever the length of the data.
  ASSERT_RESULT_EQ(port->SetTimeouts({0, 0, 0, 0, 100}), kSuccess);
  // The device never reads, so the pty's buffers fill long before this is out.
  const std::string big(4 << 20, 'x');
  std::size_t written = 0;
  ResultCode rc = port->Write(big.data(), big.size(), &written);
  EXPECT_RESULT_EQ(rc, OsError(ETIMEDOUT));
  // How much goes out depends on the pty's buffers, so the test asks for less than the full
  // 4194304 bytes and not for an exact count.
  EXPECT_LT(written, big.size());
}

TEST_F(SerialPortTest, SevenEvenOneOnAPtyDoesNotFail) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  LineSettings settings;
  // Starting from the port's own settings leaves the fields not set below as they were.
  ASSERT_RESULT_EQ(port->GetSettings(&settings), kSuccess);
  settings.data_bits = 7;
  settings.parity = Parity::kEven;
  settings.parity_check = true;
  // Twice: the second call no longer changes the speed, which a pty treats differently.
  for (std::uint32_t baud : {19200u, 19200u, 9600u}) {
    settings.baud = baud;
    ResultCode rc = port->SetSettings(settings);
    ASSERT_RESULT_EQ(rc, kSuccess) << baud << " " << ErrorText(rc);
    LineSettings read_back;
    ASSERT_RESULT_EQ(port->GetSettings(&read_back), kSuccess);
    // The speed is the one field compared; whether the pty kept seven bits and even parity is left
    // open.
    EXPECT_EQ(read_back.baud, baud);
  }
  // The line still carries bytes.
  ASSERT_RESULT_EQ(port->SetTimeouts(k10ms), kSuccess);
  std::size_t written = 0;
  // All three bytes are below 0x80, so seven data bits can carry them unchanged.
  ASSERT_RESULT_EQ(port->Write("\x02\x41\x03", 3, &written), kSuccess);
  EXPECT_EQ(pty_.Read(3), "\x02\x41\x03");
}

TEST_F(SerialPortTest, RefusedSettingsFailWithInvalidArgument) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  LineSettings settings;
  settings.baud = 12345;
  EXPECT_RESULT_EQ(port->SetSettings(settings), OsError(EINVAL));
  // Back to a standard speed, so the second refusal can come from the nine data bits alone.
  settings.baud = 9600;
  settings.data_bits = 9;
  EXPECT_RESULT_EQ(port->SetSettings(settings), OsError(EINVAL));
}

}  // namespace
