// A test fake of the serial ports: each device answers every read with the bytes the test
// set, and records what the service wrote and the time-outs it set.
#pragma once

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/serial_port.h"

/// Serial devices by path; each answers every read with its scripted bytes.
class FakeSerialPorts final : public SerialPorts {
 public:
  struct Device {
    std::string answer;
    std::string received;
    PortTimeouts timeouts;
    int opens = 0;
  };

  Device& Add(const std::string& path) { return devices_[path]; }

  ResultCode Open(std::string_view name, PortShare, std::unique_ptr<SerialPort>* port) override {
    auto it = devices_.find(std::string(name));
    if (it == devices_.end()) return OsError(ENOENT);
    ++it->second.opens;
    *port = std::make_unique<Port>(it->second);
    return kSuccess;
  }
  ResultCode ListPresent(std::vector<PresentPort>* ports) override {
    ports->clear();
    return kSuccess;
  }

 private:
  class Port final : public SerialPort {
   public:
    explicit Port(Device& device) : device_(device) {}
    ResultCode GetSettings(LineSettings* settings) override {
      *settings = LineSettings{};
      return kSuccess;
    }
    ResultCode SetSettings(const LineSettings&) override { return kSuccess; }
    ResultCode SetTimeouts(const PortTimeouts& timeouts) override {
      device_.timeouts = timeouts;
      return kSuccess;
    }
    ResultCode Read(void* buffer, std::size_t length, std::size_t* got) override {
      *got = std::min(length, device_.answer.size());
      device_.answer.copy(static_cast<char*>(buffer), *got);
      return kSuccess;
    }
    ResultCode Write(const void* data, std::size_t length, std::size_t* written) override {
      device_.received.append(static_cast<const char*>(data), length);
      *written = length;
      return kSuccess;
    }

   private:
    Device& device_;
  };

  std::map<std::string, Device> devices_;
};
