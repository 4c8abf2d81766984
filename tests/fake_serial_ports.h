// Scripted serial ports for unit tests, held to the termios backend by the shared contract
// cases (tests/serial_port_contract_test.cc). Each device answers the bytes written to it
// through a responder; what it answers arrives as read chunks, an empty chunk being a read
// that times out. With a ManualClock, every read that returns nothing moves the clock by
// the port time-out (10 ms), so deadlines pass as they would on a quiet line.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/serial_port.h"

/// The device behind one fake port: state shared by every open of that port.
struct FakeDevice {
  /// Called after every write with the bytes written; returns the chunks to read next.
  std::function<std::vector<std::string>(const std::string& written)> respond;
  std::deque<std::string> input;        // chunks still to be read
  std::string written;                  // everything written, in order
  std::vector<std::size_t> read_sizes;  // the length asked by every read
  LineSettings settings;                // as last set; GetSettings reads it
  PortTimeouts timeouts;
  std::chrono::milliseconds data_read_cost{0};      // clock moved by a read that gets bytes
  std::string description = "Communications Port";  // listed as "<description> (COMn)"
  int opens = 0;
  bool open = false;                 // some handle holds the port
  bool held_elsewhere = false;       // another program holds it: every open is EBUSY
  ResultCode fail_set_settings = 0;  // non-zero: SetSettings fails with it
  ResultCode fail_read = 0;          // non-zero: every Read fails with it
  ResultCode fail_write = 0;         // non-zero: every Write fails with it

  // Open handles, and whether one of them holds the port exclusively.
  int holders = 0;
  bool exclusive = false;
};

class FakeSerialPorts final : public SerialPorts {
 public:
  /// Reads that time out take no time.
  FakeSerialPorts() = default;
  /// Reads that time out move `clock` by the port time-out.
  explicit FakeSerialPorts(ManualClock& clock) : clock_(&clock) {}

  /// Makes "COM<number>" present; the device lives as long as this object.
  FakeDevice& Add(int number);
  /// Makes a port present under a COM name or a device path ("/dev/ttyUSB0").
  FakeDevice& Add(const std::string& name);
  FakeDevice& device(int number) { return device("COM" + std::to_string(number)); }
  FakeDevice& device(const std::string& name) { return *devices_.at(name); }

  /// Opens as the termios ports do: "\\.\COMn" is "COMn"; a missing port is ENOENT; an
  /// exclusive open of a held port, or any open of a port held exclusively, is EBUSY; an
  /// exclusive open drops input that has not been read yet.
  ResultCode Open(std::string_view name, PortShare share,
                  std::unique_ptr<SerialPort>* port) override;
  /// COM ports by number, then the ports named by device path.
  ResultCode ListPresent(std::vector<PresentPort>* ports) override;

  std::vector<std::string> open_log;  // every name asked of Open, in order

 private:
  ManualClock* clock_ = nullptr;
  std::map<std::string, std::unique_ptr<FakeDevice>> devices_;
};
