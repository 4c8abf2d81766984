// One table of serial port cases run on the fake and on the termios backend against a
// pseudo-terminal, so that the fake the service tests trust cannot drift from the real one.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/error_text.h"
#include "foundation/serial_port.h"
#include "tests/fake_serial_ports.h"
#include "tests/port_reads.h"
#include "tests/pty_ports.h"
#include "tests/result_code_assert.h"

namespace {

// Open sets these on each port, so that a read of a quiet line soon ends instead of holding up the
// test.
constexpr PortTimeouts k10ms{10, 10, 10, 10, 10};

// The table is empty because the cases here expect only success and system error codes, which need
// no service's texts.
std::string ErrorText(ResultCode rc) { return formatErrorText(rc, ServiceErrorTable{}); }

// Ports where COM3 is present, and the device at its far end.
class PortsBackend {
 public:
  virtual ~PortsBackend() = default;
  virtual bool ok() const = 0;
  virtual SerialPorts& ports() = 0;
  /// The device sends `bytes` to the port.
  virtual void DeviceSends(const std::string& bytes) = 0;
  /// The next `count` bytes the device received (fewer when no more arrive).
  virtual std::string DeviceReceives(std::size_t count) = 0;
  /// The device is unplugged.
  virtual void DeviceHangsUp() = 0;
};

class FakeBackend final : public PortsBackend {
 public:
  bool ok() const override { return true; }
  SerialPorts& ports() override { return ports_; }
  void DeviceSends(const std::string& bytes) override { com3_.input.push_back(bytes); }
  std::string DeviceReceives(std::size_t count) override {
    // substr throws when its start lies beyond the end, hence the min; a start exactly at the end
    // gives "". With "okok" written and taken_ at 2, a count of 2 returns "ok" and moves taken_ to
    // 4, so bytes are handed out once, as from a real line.
    std::string got = com3_.written.substr(std::min(taken_, com3_.written.size()), count);
    taken_ += got.size();
    return got;
  }
  // A line that hangs up fails every read and write with EIO, as a pty does.
  void DeviceHangsUp() override { com3_.fail_read = com3_.fail_write = OsError(EIO); }

 private:
  FakeSerialPorts ports_;
  // Refers to a device that ports_ hands out, so ports_ must stay declared above it: members are
  // initialised in declaration order.
  FakeDevice& com3_ = ports_.Add(3);
  std::size_t taken_ = 0;
};

class PtyBackend final : public PortsBackend {
 public:
  // Without a pseudo-terminal there is no path to map. The constructor cannot report that itself,
  // so ok() does, and SetUp turns it into a test failure.
  PtyBackend() {
    if (pty_.ok()) folder_.Map(3, pty_.slave_path());
  }
  bool ok() const override { return pty_.ok(); }
  SerialPorts& ports() override { return *ports_; }
  void DeviceSends(const std::string& bytes) override { pty_.Write(bytes); }
  std::string DeviceReceives(std::size_t count) override { return pty_.Read(count); }
  void DeviceHangsUp() override { pty_.HangUp(); }

 private:
  PtyDevice pty_;
  TempPortsFolder folder_;
  // Declared last, so it is created once the folder exists and destroyed before the folder and the
  // pseudo-terminal go.
  std::unique_ptr<SerialPorts> ports_ = CreateTermiosPorts();
};

struct Backend {
  const char* name;
  std::function<std::unique_ptr<PortsBackend>()> make;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, it
// would dump the raw bytes of the struct.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class SerialPortContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the cases can use the backend
  // without checking it again. backend_ is already made by then, as a member initialiser of the
  // fixture.
  void SetUp() override { ASSERT_TRUE(backend_->ok()); }

  // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
  // function that returns one. A failed open is therefore recorded but can still yield null, and
  // callers must check the pointer before they use it.
  std::unique_ptr<SerialPort> Open(PortShare share, const char* name = "COM3") {
    std::unique_ptr<SerialPort> port;
    ResultCode rc = backend_->ports().Open(name, share, &port);
    EXPECT_RESULT_EQ(rc, kSuccess);
    if (port) {
      EXPECT_RESULT_EQ(port->SetTimeouts(k10ms), kSuccess);
    }
    return port;
  }
  // The port is local, so an open that succeeds is closed again on return; only the code is left.
  ResultCode OpenResult(PortShare share, const char* name = "COM3") {
    std::unique_ptr<SerialPort> port;
    return backend_->ports().Open(name, share, &port);
  }

  std::unique_ptr<PortsBackend> backend_ = GetParam().make();
};

// All 256 values in order, among them NUL, CR, LF and the XON and XOFF characters 0x11 and 0x13,
// which a terminal not in raw mode would translate, swallow or act on. The counter is an int
// because a char cannot count to 256.
std::string EveryByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST_P(SerialPortContractTest, EveryByteValueTravelsBothWays) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  const std::string bytes = EveryByteValue();
  std::size_t written = 0;
  ASSERT_RESULT_EQ(port->Write(bytes.data(), bytes.size(), &written), kSuccess);
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(backend_->DeviceReceives(bytes.size()), bytes);

  backend_->DeviceSends(bytes);
  EXPECT_EQ(ReadFromPort(*port, bytes.size()), bytes);
}

TEST_P(SerialPortContractTest, ReadOfAQuietLineTimesOutWithNothing) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  char buffer[16];
  // Starts at a value no 16-byte read can give, so the check for 0 proves that Read stored the
  // count itself.
  std::size_t got = 99;
  EXPECT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(got, 0u);
  // A read of nothing returns at once, and takes nothing that is waiting.
  backend_->DeviceSends("ab");
  EXPECT_RESULT_EQ(port->Read(buffer, 0, &got), kSuccess);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadFromPort(*port, 2), "ab");
}

TEST_P(SerialPortContractTest, MissingPortIsNoSuchFile) {
  EXPECT_RESULT_EQ(OpenResult(PortShare::kExclusive, "COM999"), OsError(ENOENT));
  EXPECT_RESULT_EQ(OpenResult(PortShare::kShared, "/dev/no-such-tty"), OsError(ENOENT));
}

TEST_P(SerialPortContractTest, HeldPortIsBusyUnlessBothOpensAreShared) {
  struct Case {
    PortShare first;
    PortShare second;
    ResultCode result;
  } cases[] = {
      {PortShare::kExclusive, PortShare::kExclusive, OsError(EBUSY)},
      {PortShare::kExclusive, PortShare::kShared, OsError(EBUSY)},
      {PortShare::kShared, PortShare::kExclusive, OsError(EBUSY)},
      {PortShare::kShared, PortShare::kShared, kSuccess},
  };
  std::size_t written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.first)) + " then " +
                 std::to_string(static_cast<int>(c.second)));
    // Both ports of a round are closed when its scope ends, so each case starts with COM3 free. A
    // port that stayed held would make the next round's Open fail.
    auto held = Open(c.first);
    ASSERT_TRUE(held);
    std::unique_ptr<SerialPort> second;
    // Calls the backend directly, since the fixture's Open would report the expected refusals as
    // failures.
    ResultCode rc = backend_->ports().Open("COM3", c.second, &second);
    EXPECT_EQ(rc, c.result);
    if (rc == kSuccess) {
      // Shared opens coexist: both reach the device.
      ASSERT_TRUE(second);
      ASSERT_RESULT_EQ(held->Write("a", 1, &written), kSuccess);
      ASSERT_RESULT_EQ(second->Write("b", 1, &written), kSuccess);
      EXPECT_EQ(backend_->DeviceReceives(2), "ab");
    } else {
      // The number is the errno added to 0x10000: EBUSY is 16, or 0x10, which gives 0x10010.
      EXPECT_EQ(ErrorText(rc), "Error: 0x10010 Device or resource busy");
      EXPECT_FALSE(second);
      // The holder keeps working after the refused open.
      ASSERT_RESULT_EQ(held->Write("ok", 2, &written), kSuccess);
      EXPECT_EQ(backend_->DeviceReceives(2), "ok");
    }
  }
  // Closing released the port every time.
  auto again = Open(PortShare::kExclusive);
  ASSERT_TRUE(again);
  ASSERT_RESULT_EQ(again->Write("z", 1, &written), kSuccess);
  EXPECT_EQ(backend_->DeviceReceives(1), "z");
}

TEST_P(SerialPortContractTest, DeviceNamePrefixOpensTheSameLine) {
  // After C++ escaping the name is \\.\COM3, the Windows device form. The busy result for plain
  // COM3 below shows that both names lead to one line and one lock, not just that both can be
  // opened.
  auto port = Open(PortShare::kExclusive, "\\\\.\\COM3");
  ASSERT_TRUE(port);
  EXPECT_RESULT_EQ(OpenResult(PortShare::kExclusive, "COM3"), OsError(EBUSY));
  std::size_t written = 0;
  ASSERT_RESULT_EQ(port->Write("hi", 2, &written), kSuccess);
  EXPECT_EQ(backend_->DeviceReceives(2), "hi");
}

TEST_P(SerialPortContractTest, ExclusiveOpenDropsWhatArrivedBeforeASharedOpenKeepsIt) {
  char buffer[16];
  std::size_t got = 99;
  backend_->DeviceSends("stale");
  {
    auto port = Open(PortShare::kExclusive);
    ASSERT_TRUE(port);
    ASSERT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
    EXPECT_EQ(got, 0u);
  }
  backend_->DeviceSends("kept");
  {
    auto shared = Open(PortShare::kShared);
    ASSERT_TRUE(shared);
    // Takes two of the four bytes, which proves that the shared open kept them and leaves "pt"
    // waiting for the exclusive open below to drop.
    EXPECT_EQ(ReadFromPort(*shared, 2), "ke");
  }
  // What the shared reader left is dropped too.
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  got = 99;
  EXPECT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), kSuccess);
  EXPECT_EQ(got, 0u);
}

TEST_P(SerialPortContractTest, LineSettingsReadBackAsSet) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  LineSettings wanted;
  // Two fields are changed and the rest keep the defaults of LineSettings, so the checks below
  // also show that setting these two does not disturb data bits, parity or flow control.
  wanted.baud = 19200;
  wanted.stop_bits = StopBits::kTwo;
  ASSERT_RESULT_EQ(port->SetSettings(wanted), kSuccess);
  LineSettings now;
  ASSERT_RESULT_EQ(port->GetSettings(&now), kSuccess);
  EXPECT_EQ(now.baud, 19200u);
  EXPECT_EQ(now.data_bits, 8);
  EXPECT_EQ(now.parity, Parity::kNone);
  EXPECT_EQ(now.stop_bits, StopBits::kTwo);
  EXPECT_FALSE(now.rts_cts);
  EXPECT_FALSE(now.xon_xoff);
}

TEST_P(SerialPortContractTest, LineThatHangsUpFailsReadsAndWrites) {
  auto port = Open(PortShare::kExclusive);
  ASSERT_TRUE(port);
  backend_->DeviceHangsUp();
  char buffer[16];
  std::size_t got = 99;
  // A lost line must differ from a quiet one, which gives kSuccess with 0 bytes. Both counts start
  // at 99 to show that a failed call still sets them to 0.
  EXPECT_RESULT_EQ(port->Read(buffer, sizeof buffer, &got), OsError(EIO));
  EXPECT_EQ(got, 0u);
  std::size_t written = 99;
  EXPECT_RESULT_EQ(port->Write("x", 1, &written), OsError(EIO));
  EXPECT_EQ(written, 0u);
}

// Each test runs once per backend, and the fixture calls make anew for each run, so no bytes or
// held ports pass from one case to the next. The last argument ends the test names with "fake" or
// "pty" instead of an index; such names must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Backends, SerialPortContractTest,
    ::testing::Values(Backend{"fake", [] { return std::make_unique<FakeBackend>(); }},
                      Backend{"pty", [] { return std::make_unique<PtyBackend>(); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
