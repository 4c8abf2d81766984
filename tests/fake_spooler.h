// An in-memory spooler for unit tests: printers are data, every call is logged, the job
// bracket and bytes are recorded per printer, and any call can be made to fail. It keeps the
// CUPS backend's contract (tests/spooler_contract_test.cc runs the same cases on both):
// names match without regard to case, a bracket call out of order is EINVAL.
// Thread-safe: the services call it from their worker threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/spooler.h"

class FakeSpooler final : public Spooler {
 public:
  struct Job {
    std::string document_name;
    std::string bytes;
    int pages = 0;           // EndPage calls
    bool finished = false;   // EndDoc succeeded
    bool cancelled = false;  // the printer was closed with the job open
  };
  struct Queue {
    PrinterInfo info;
    std::uint32_t status = 0;
    bool online = true;
    PrinterPort port;
    bool delivering = false;  // the spooler is sending (or about to send) a job
    std::vector<Job> jobs;
  };

  /// Adds (or replaces) a printer; ListPrinters returns them by name.
  void AddPrinter(const PrinterInfo& info, const PrinterPort& port = {});
  /// Takes a printer away, as when its queue is deleted; its open handles then fail ENODEV.
  void RemovePrinter(const std::string& name);
  /// These change a printer already added; other names are ignored.
  void SetPort(const std::string& name, const PrinterPort& port);
  void SetStatus(const std::string& name, std::uint32_t status, bool online = true);
  void SetDelivering(const std::string& name, bool delivering);
  /// Call number `n` from now (1 = the next call; every Spooler and Printer call counts)
  /// fails with `code`, doing nothing else.
  void FailCall(int n, ResultCode code);
  /// Every call so far, e.g. "OpenPrinter Receipt", "StartDoc Receipt Doc name",
  /// "Write Receipt 12" (the byte count), "EndDoc Receipt", "ClosePrinter Receipt".
  std::vector<std::string> calls() const;
  /// The printer's jobs so far (empty for an unknown printer).
  std::vector<Job> jobs(const std::string& name) const;
  /// The bytes of every finished job of the printer, joined.
  std::string printed(const std::string& name) const;
  /// The bytes of every finished job of any printer, in the order they were ended.
  std::vector<std::string> ended_jobs() const;

  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override;
  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override;

 private:
  class FakePrinterHandle;
  friend class FakePrinterHandle;
  // Logs the call and returns the planned failure, if this is the call that fails.
  ResultCode Enter(const std::string& call);
  // The queue that `name` names, whatever its letter case; null when there is none.
  Queue* Find(std::string_view name);

  mutable std::mutex mutex_;
  std::map<std::string, Queue> queues_;
  std::vector<std::string> calls_;
  std::vector<std::string> ended_jobs_;
  int fail_countdown_ = 0;
  ResultCode fail_code_ = kSuccess;
};
