// Test fakes of the spooler and the serial ports: they record what the service sent and
// answer from data the test sets.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/serial_port.h"
#include "foundation/spooler.h"

// One finished document. `bytes` joins the data of all its Write calls, so a test cannot see where
// one call ended and the next began.
struct RecordedJob {
  std::string printer;
  std::string document;
  std::string bytes;
};

// Printers are kept in the order added, and OpenPrinter hands out handles that refer back to this
// object and to the printer's entry. The fake must therefore outlive its handles.
class FakeSpooler final : public Spooler {
 public:
  struct Entry {
    PrinterInfo info;
    PrinterPort port;
    bool online = true;
  };

  // A dpi of 0 stands for a printer that reports no resolution. Add all printers first: push_back
  // may move the entries, which invalidates pointers from Find and the entries that open handles
  // refer to.
  void Add(const std::string& name, const std::string& description = "",
           const std::string& driver = "", int dpi = 0, PortKind kind = PortKind::kNone,
           const std::string& device = "") {
    Entry entry;
    entry.info = PrinterInfo{name, description, driver, 0, dpi};
    entry.port.kind = kind;
    entry.port.device = device;
    printers_.push_back(entry);
  }
  // Returns the first match, so a second printer of the same name is never found, or null. A
  // change made through the pointer, to `online` for example, is seen by handles already open.
  Entry* Find(std::string_view name) {
    for (Entry& e : printers_) {
      if (e.info.name == name) return &e;
    }
    return nullptr;
  }

  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override {
    // A set error leaves the caller's list as it was.
    if (list_error != kSuccess) return list_error;
    printers->clear();
    for (const Entry& e : printers_) printers->push_back(e.info);
    return kSuccess;
  }
  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override {
    Entry* entry = Find(name);
    if (!entry) return OsError(ENODEV);
    *printer = std::make_unique<Handle>(*this, *entry);
    return kSuccess;
  }

  std::vector<RecordedJob> jobs;
  // Affects ListPrinters only; OpenPrinter still works when this is set.
  ResultCode list_error = kSuccess;

 private:
  // Collects a document in job_ and adds it to the spooler's jobs at EndDoc, so a document that is
  // started but not ended does not appear there.
  class Handle final : public Printer {
   public:
    Handle(FakeSpooler& spooler, const Entry& entry) : spooler_(spooler), entry_(entry) {}
    ResultCode GetInfo(PrinterInfo* info) override {
      *info = entry_.info;
      return kSuccess;
    }
    ResultCode GetStatus(std::uint32_t* status) override {
      *status = 0;
      return kSuccess;
    }
    ResultCode GetOnline(bool* online) override {
      *online = entry_.online;
      return kSuccess;
    }
    ResultCode GetPort(PrinterPort* port) override {
      *port = entry_.port;
      return kSuccess;
    }
    ResultCode StartDoc(std::string_view document) override {
      // Starts from empty bytes; data of an earlier document that was not ended is lost.
      job_ = RecordedJob{entry_.info.name, std::string(document), ""};
      return kSuccess;
    }
    ResultCode StartPage() override { return kSuccess; }
    ResultCode Write(std::string_view bytes) override {
      job_.bytes.append(bytes);
      return kSuccess;
    }
    ResultCode EndPage() override { return kSuccess; }
    ResultCode EndDoc() override {
      // Stores a copy and leaves job_ as it is, so a second EndDoc without a StartDoc would record
      // the same job again.
      spooler_.jobs.push_back(job_);
      return kSuccess;
    }

   private:
    FakeSpooler& spooler_;
    const Entry& entry_;
    RecordedJob job_;
  };

  std::vector<Entry> printers_;
};

/// Serial devices by path; each answers every read with its scripted bytes.
class FakeSerialPorts final : public SerialPorts {
 public:
  // The state of a device lives here and not in the port, so a test can read what was received
  // after the port is closed.
  struct Device {
    std::string answer;
    std::string received;
    PortTimeouts timeouts;
    int opens = 0;
  };

  // Creates the device or returns the existing one unchanged. The reference stays valid while more
  // are added, because a map does not move its elements.
  Device& Add(const std::string& path) { return devices_[path]; }

  ResultCode Open(std::string_view name, PortShare, std::unique_ptr<SerialPort>* port) override {
    auto it = devices_.find(std::string(name));
    if (it == devices_.end()) return OsError(ENOENT);
    // Counts successful opens only; an unknown name has returned above.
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
      // Appends across writes and reopened ports, and always takes the whole length.
      device_.received.append(static_cast<const char*>(data), length);
      *written = length;
      return kSuccess;
    }

   private:
    Device& device_;
  };

  std::map<std::string, Device> devices_;
};
