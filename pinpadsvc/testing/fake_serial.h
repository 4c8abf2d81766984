// Scripted serial ports for the link's unit tests. Each port answers the bytes written to
// it through a responder; what it answers arrives as read chunks, an empty chunk being a
// read that times out. Every read that returns nothing moves the ManualClock by the port
// time-out (10 ms), so deadlines pass as they would on a quiet line.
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
  LineSettings settings;                // as last set
  PortTimeouts timeouts;
  std::chrono::milliseconds data_read_cost{0};  // clock moved by a read that gets bytes
  int opens = 0;
  bool open = false;
  ResultCode fail_set_settings = 0;  // non-zero: SetSettings fails with it
  ResultCode fail_write = 0;         // non-zero: every Write fails with it
};

class FakeSerialPorts final : public SerialPorts {
 public:
  explicit FakeSerialPorts(ManualClock& clock) : clock_(clock) {}

  /// Makes "COM<number>" present; the device lives as long as this object.
  FakeDevice& Add(int number);
  FakeDevice& device(int number) { return *devices_.at("COM" + std::to_string(number)); }

  ResultCode Open(std::string_view name, PortShare share,
                  std::unique_ptr<SerialPort>* port) override;
  ResultCode ListPresent(std::vector<PresentPort>* ports) override;

  std::vector<std::string> open_log;  // every name asked of Open, in order

 private:
  ManualClock& clock_;
  std::map<std::string, std::unique_ptr<FakeDevice>> devices_;
};

/// A responder that plays a pad answering every frame with ACK and nothing else.
std::vector<std::string> AckEveryFrame(const std::string& written);
