// Test fakes of the spooler and serial ports: they record every job and write, and take
// their failures as data.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "periphsvc/network_link.h"

// In-memory backends for tests: each factory (spooler, ports, connector) owns a public state
// struct, and every printer, port or link it opens keeps a reference to that struct. A test fills
// in the state first, runs the code under test, then reads what was recorded, even after the
// opened objects are gone. The factory must therefore outlive all it hands out. Nothing here
// locks, so calls that share a state must not overlap on different threads.
struct FakeSpoolerState {
  std::vector<PrinterInfo> printers;
  std::map<std::string, std::uint32_t> status;  // by printer name
  std::set<std::string> offline;
  std::map<std::string, PrinterPort> ports;  // by printer name; absent: no port
  std::set<std::string> delivering;          // printers the spooler is sending a job to
  std::vector<std::string> jobs;             // bytes of every ended document
  std::vector<std::string> log;              // "open X", "close X", "startdoc X", ...
};

class FakeSpoolerPrinter final : public Printer {
 public:
  FakeSpoolerPrinter(FakeSpoolerState& state, std::string name)
      : state_(state), name_(std::move(name)) {
    state_.log.push_back("open " + name_);
  }
  // Logged on destruction, so the log shows when the caller let go of the printer relative to its
  // documents.
  ~FakeSpoolerPrinter() override { state_.log.push_back("close " + name_); }
  ResultCode GetInfo(PrinterInfo*) override { return 0; }
  ResultCode GetStatus(std::uint32_t* status) override {
    *status = state_.status[name_];
    return 0;
  }
  ResultCode GetOnline(bool* online) override {
    *online = state_.offline.count(name_) == 0;
    return 0;
  }
  ResultCode GetPort(PrinterPort* port) override {
    auto found = state_.ports.find(name_);
    // With no entry the call still succeeds and leaves *port as the caller set it.
    if (found != state_.ports.end()) *port = found->second;
    return 0;
  }
  ResultCode GetDelivering(bool* delivering) override {
    *delivering = state_.delivering.count(name_) != 0;
    return 0;
  }
  ResultCode StartDoc(std::string_view name) override {
    state_.log.push_back("startdoc " + name_ + " " + std::string(name));
    // Starting afresh here lets one open printer carry several documents without mixing their
    // bytes.
    job_.clear();
    return 0;
  }
  ResultCode StartPage() override { return 0; }
  ResultCode Write(std::string_view bytes) override {
    job_ += bytes;
    return 0;
  }
  ResultCode EndPage() override { return 0; }
  ResultCode EndDoc() override {
    state_.log.push_back("enddoc " + name_);
    // Bytes become a job only here: a document that is started but never ended shows as "startdoc"
    // in the log and adds nothing to jobs.
    state_.jobs.push_back(job_);
    return 0;
  }

 private:
  FakeSpoolerState& state_;
  std::string name_;
  std::string job_;
};

class FakeSpooler final : public Spooler {
 public:
  FakeSpoolerState state;
  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override {
    *printers = state.printers;
    return 0;
  }
  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override {
    // Only names in printers can be opened, by exact match; an entry in status or ports alone is
    // not enough. A failed open logs nothing.
    for (const PrinterInfo& info : state.printers) {
      if (info.name == name) {
        *printer = std::make_unique<FakeSpoolerPrinter>(state, info.name);
        return 0;
      }
    }
    return OsError(ENODEV);
  }
};

struct FakePortsState {
  std::vector<PresentPort> present;
  std::map<std::string, std::string> written;  // by port name
  std::set<std::string> held;                  // ports another program holds
  std::set<std::string> open;
};

class FakePort final : public SerialPort {
 public:
  FakePort(FakePortsState& state, std::string name) : state_(state), name_(std::move(name)) {
    // The name stays in the open set for the lifetime of this object, which is what makes a second
    // Open fail until the first port is destroyed.
    state_.open.insert(name_);
  }
  ~FakePort() override { state_.open.erase(name_); }
  // The port as another program left it: everything differs from what a display needs.
  ResultCode GetSettings(LineSettings* s) override {
    *s = LineSettings{1200, 7, Parity::kEven, StopBits::kTwo, true, true, true, false, false};
    return 0;
  }
  ResultCode SetSettings(const LineSettings& s) override {
    // Kept for inspection only: GetSettings goes on reporting the foreign settings, whatever is
    // set here.
    settings = s;
    return 0;
  }
  ResultCode SetTimeouts(const PortTimeouts& t) override {
    timeouts = t;
    return 0;
  }
  ResultCode Read(void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return 0;
  }
  ResultCode Write(const void* data, std::size_t length, std::size_t* written) override {
    // Appends by length, so zero bytes survive, and output from successive opens of one port runs
    // together in call order.
    state_.written[name_].append(static_cast<const char*>(data), length);
    *written = length;
    return 0;
  }
  LineSettings settings;
  PortTimeouts timeouts;

 private:
  FakePortsState& state_;
  std::string name_;
};

class FakePorts final : public SerialPorts {
 public:
  FakePortsState state;
  ResultCode Open(std::string_view name, PortShare, std::unique_ptr<SerialPort>* port) override {
    const std::string n(name);
    // Both cases give the same busy error, and the share mode is ignored. The present list is not
    // consulted, so an unlisted port opens too.
    if (state.held.count(n) || state.open.count(n)) return OsError(EBUSY);
    *port = std::make_unique<FakePort>(state, n);
    return 0;
  }
  ResultCode ListPresent(std::vector<PresentPort>* ports) override {
    *ports = state.present;
    return 0;
  }
};

// Network printers as data: each "host:port" answers its bytes one per request, in order;
// an address without answers accepts and stays silent, one in `refused` refuses.
struct FakeNetworkState {
  std::map<std::string, std::string> answers;
  std::set<std::string> refused;
  std::vector<std::string> connects;  // "host:port" of every connection
  std::string sent;                   // every byte sent, all connections
};

class FakeNetworkLink final : public NetworkLink {
 public:
  FakeNetworkLink(FakeNetworkState& state, std::string address)
      : state_(state), address_(std::move(address)) {}
  ResultCode Send(std::string_view bytes) override {
    state_.sent += bytes;
    return 0;
  }
  ResultCode ReceiveByte(std::chrono::milliseconds, std::uint8_t* byte) override {
    std::string& answers = state_.answers[address_];
    // The timeout is reported at once, without waiting. With two answer bytes, the third call
    // times out; a new link to the same address starts again at the first byte, since next_
    // belongs to the link.
    if (next_ >= answers.size()) return OsError(ETIMEDOUT);
    *byte = static_cast<std::uint8_t>(answers[next_++]);
    return 0;
  }

 private:
  FakeNetworkState& state_;
  std::string address_;
  std::size_t next_ = 0;
};

class FakeConnector final : public NetworkConnector {
 public:
  FakeNetworkState state;
  ResultCode Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds,
                     std::unique_ptr<NetworkLink>* link) override {
    const std::string address = host + ":" + std::to_string(port);
    // Recorded before the refusal check, so refused attempts count too. Host "p" with port 9100
    // becomes "p:9100", the key that answers and refused must use.
    state.connects.push_back(address);
    if (state.refused.count(address)) return OsError(ECONNREFUSED);
    *link = std::make_unique<FakeNetworkLink>(state, address);
    return 0;
  }
};
