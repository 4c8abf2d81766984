/*
 * In-memory serial ports for tests, timed by a manual clock instead of real waiting. A FakeDevice
 * stays registered when a port on it closes, so a test can queue input before the open and inspect
 * the written bytes after it. A write may trigger respond, whose chunks become input for later
 * reads.
 */
#include "pinpadsvc/testing/fake_serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Clock time an empty read uses up, so that code watching a deadline on this clock sees it pass.
constexpr auto kReadTimeout = std::chrono::milliseconds(10);

class FakePort final : public SerialPort {
 public:
  FakePort(FakeDevice& device, ManualClock& clock) : device_(device), clock_(clock) {
    device_.open = true;
    ++device_.opens;
  }
  ~FakePort() override { device_.open = false; }

  ResultCode GetSettings(LineSettings* settings) override {
    *settings = device_.settings;
    return 0;
  }
  ResultCode SetSettings(const LineSettings& settings) override {
    // Returns before storing, so a failed call leaves the earlier settings in place.
    if (device_.fail_set_settings != 0) return device_.fail_set_settings;
    device_.settings = settings;
    return 0;
  }
  ResultCode SetTimeouts(const PortTimeouts& timeouts) override {
    device_.timeouts = timeouts;
    return 0;
  }
  ResultCode Read(void* buffer, std::size_t length, std::size_t* got) override {
    device_.read_sizes.push_back(length);
    *got = 0;
    // An empty chunk at the front scripts one timed-out read: it is removed, and the next read
    // sees the chunk behind it. A time-out is success with zero bytes.
    if (device_.input.empty() || device_.input.front().empty()) {
      if (!device_.input.empty()) device_.input.pop_front();
      clock_.Advance(kReadTimeout);
      return 0;
    }
    // One read never joins two chunks, and a long chunk is served in parts: 10 bytes read 4 at a
    // time give 4, 4 and 2.
    std::string& chunk = device_.input.front();
    *got = std::min(length, chunk.size());
    std::memcpy(buffer, chunk.data(), *got);
    chunk.erase(0, *got);
    if (chunk.empty()) device_.input.pop_front();
    clock_.Advance(device_.data_read_cost);
    return 0;
  }
  ResultCode Write(const void* data, std::size_t length, std::size_t* written) override {
    *written = 0;
    if (device_.fail_write != 0) return device_.fail_write;
    std::string bytes(static_cast<const char*>(data), length);
    device_.written += bytes;
    *written = length;
    // Answers queue behind input not yet read.
    if (device_.respond) {
      for (std::string& chunk : device_.respond(bytes)) device_.input.push_back(chunk);
    }
    return 0;
  }

 private:
  FakeDevice& device_;
  ManualClock& clock_;
};

}  // namespace

FakeDevice& FakeSerialPorts::Add(int number) {
  auto& slot = devices_["COM" + std::to_string(number)];
  // Adding the same number again destroys its earlier device, so references to that one must no
  // longer be used.
  slot = std::make_unique<FakeDevice>();
  return *slot;
}

ResultCode FakeSerialPorts::Open(std::string_view name, PortShare share,
                                 std::unique_ptr<SerialPort>* port) {
  // Logged before the lookup, so failed opens are recorded too.
  open_log.emplace_back(name);
  auto it = devices_.find(std::string(name));
  if (it == devices_.end()) return OsError(ENOENT);
  if (it->second->open && share == PortShare::kExclusive) return OsError(EBUSY);
  *port = std::make_unique<FakePort>(*it->second, clock_);
  return 0;
}

ResultCode FakeSerialPorts::ListPresent(std::vector<PresentPort>* ports) {
  ports->clear();
  for (const auto& [name, device] : devices_) ports->push_back({name, name, "/dev/fake"});
  return 0;
}

std::vector<std::string> AckEveryFrame(const std::string& written) {
  // A single byte, such as a lone control byte, draws no ACK.
  if (written.size() > 1) return {std::string(1, 0x06)};
  return {};
}
