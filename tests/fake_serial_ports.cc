/*
 * Plays serial devices in memory. Opening a name yields a port that works straight on the
 * FakeDevice kept in the map, so input, settings and logs outlive the handle and are shared by its
 * openers. A write is recorded and passed to the responder, whose chunks join the input queue;
 * reads drain that queue and move the manual clock, if there is one. The port's constructor and
 * destructor keep the holder count and exclusive flag that Open tests before it builds another
 * port.
 */
#include "tests/fake_serial_ports.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "foundation/com_ports.h"

namespace {

constexpr auto kReadTimeout = std::chrono::milliseconds(10);

class FakePort final : public SerialPort {
 public:
  FakePort(FakeDevice& device, PortShare share, ManualClock* clock)
      : device_(device), clock_(clock) {
    ++device_.holders;
    // Plain assignment is enough: Open refuses any open beside an exclusive holder and an
    // exclusive one beside any holder.
    device_.exclusive = share == PortShare::kExclusive;
    device_.open = true;
    ++device_.opens;
  }
  ~FakePort() override {
    device_.open = --device_.holders > 0;
    if (!device_.open) device_.exclusive = false;
  }
  FakePort(const FakePort&) = delete;
  FakePort& operator=(const FakePort&) = delete;

  ResultCode GetSettings(LineSettings* settings) override {
    *settings = device_.settings;
    return 0;
  }
  ResultCode SetSettings(const LineSettings& settings) override {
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
    if (device_.fail_read != 0) return device_.fail_read;
    if (length == 0) return 0;
    // An empty queue and an empty chunk both read as a time-out, but the chunk is used up: {"A",
    // "", "B"} gives A, nothing, B.
    if (device_.input.empty() || device_.input.front().empty()) {
      if (!device_.input.empty()) device_.input.pop_front();
      Advance(kReadTimeout);
      return 0;
    }
    // A read stays within one chunk: "ABCDE" asked for 3 bytes at a time gives "ABC", then "DE".
    std::string& chunk = device_.input.front();
    *got = std::min(length, chunk.size());
    std::memcpy(buffer, chunk.data(), *got);
    chunk.erase(0, *got);
    // A used-up chunk must go, or the next read would take it for a time-out.
    if (chunk.empty()) device_.input.pop_front();
    Advance(device_.data_read_cost);
    return 0;
  }
  ResultCode Write(const void* data, std::size_t length, std::size_t* written) override {
    *written = 0;
    if (device_.fail_write != 0) return device_.fail_write;
    std::string bytes(static_cast<const char*>(data), length);
    device_.written += bytes;
    *written = length;
    if (device_.respond) {
      for (std::string& chunk : device_.respond(bytes)) device_.input.push_back(chunk);
    }
    return 0;
  }

 private:
  void Advance(std::chrono::milliseconds time) {
    if (clock_) clock_->Advance(time);
  }

  FakeDevice& device_;
  ManualClock* clock_;
};

// "COMn" for every spelling of a COM name; any other name as it is.
std::string PortKey(std::string_view name) {
  std::optional<unsigned> number = ComPortNumber(name);
  return number ? "COM" + std::to_string(*number) : std::string(name);
}

}  // namespace

FakeDevice& FakeSerialPorts::Add(int number) { return Add("COM" + std::to_string(number)); }

FakeDevice& FakeSerialPorts::Add(const std::string& name) {
  auto& slot = devices_[PortKey(name)];
  // Adding a name again destroys the old device, so ports and references to it must be gone first.
  slot = std::make_unique<FakeDevice>();
  return *slot;
}

ResultCode FakeSerialPorts::Open(std::string_view name, PortShare share,
                                 std::unique_ptr<SerialPort>* port) {
  open_log.emplace_back(name);
  auto it = devices_.find(PortKey(name));
  if (it == devices_.end()) return OsError(ENOENT);
  FakeDevice& device = *it->second;
  if (device.held_elsewhere || device.exclusive ||
      (device.open && share == PortShare::kExclusive)) {
    return OsError(EBUSY);
  }
  // A freshly opened port starts with an empty buffer; shared openers read along.
  if (share == PortShare::kExclusive) device.input.clear();
  *port = std::make_unique<FakePort>(device, share, clock_);
  return 0;
}

ResultCode FakeSerialPorts::ListPresent(std::vector<PresentPort>* ports) {
  ports->clear();
  for (const auto& [name, device] : devices_) {
    ports->push_back({name, device->description + " (" + name + ")", "/dev/fake/" + name});
  }
  // Named ports after every COM port, as device listing has it.
  auto order = [](const PresentPort& port) {
    return ComPortNumber(port.name).value_or(kMaxComNumber + 1);
  };
  // The map sorts by text, with COM10 ahead of COM2; this puts COM2 first, and stability keeps
  // named ports, which share one key, in map order.
  std::stable_sort(ports->begin(), ports->end(),
                   [&](const PresentPort& a, const PresentPort& b) { return order(a) < order(b); });
  return 0;
}
