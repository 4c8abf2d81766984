/*
 * Keeps print queues and their jobs in memory and hands out handles that fill those jobs. Printer
 * operations take the spooler's one mutex and pass through Enter, which logs the call and may
 * return a scripted failure before any queue changes. StartDoc adds a job to the queue, later
 * calls add bytes and pages to it, and EndDoc finishes it. A handle stores the queue's name rather
 * than a pointer and looks it up on each call, so a queue removed meanwhile gives an error.
 */
#include "tests/fake_spooler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

class FakeSpooler::FakePrinterHandle final : public Printer {
 public:
  FakePrinterHandle(FakeSpooler* spooler, std::string name)
      : spooler_(spooler), name_(std::move(name)) {}
  ~FakePrinterHandle() override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    // Logged directly rather than through Enter, so closing does not use up the FailCall
    // countdown. After a successful EndDoc there is no open job, and nothing is cancelled.
    spooler_->calls_.push_back("ClosePrinter " + name_);
    if (Job* job = OpenJob()) job->cancelled = true;
  }

  ResultCode GetInfo(PrinterInfo* info) override {
    return Query("GetInfo", [&](Queue& q) { *info = q.info; });
  }
  ResultCode GetStatus(std::uint32_t* status) override {
    return Query("GetStatus", [&](Queue& q) { *status = q.status; });
  }
  ResultCode GetOnline(bool* online) override {
    return Query("GetOnline", [&](Queue& q) { *online = q.online; });
  }
  ResultCode GetPort(PrinterPort* port) override {
    return Query("GetPort", [&](Queue& q) { *port = q.port; });
  }
  ResultCode GetDelivering(bool* delivering) override {
    return Query("GetDelivering", [&](Queue& q) { *delivering = q.delivering; });
  }

  ResultCode StartDoc(std::string_view document_name) override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    if (ResultCode rc = spooler_->Enter("StartDoc " + name_ + " " + std::string(document_name)))
      return rc;
    if (in_job_) return OsError(EBUSY);
    Queue* queue = spooler_->Find(name_);
    if (!queue) return OsError(ENODEV);
    queue->jobs.push_back(Job{std::string(document_name), "", 0, false, false});
    in_job_ = true;
    return kSuccess;
  }
  ResultCode StartPage() override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    if (ResultCode rc = spooler_->Enter("StartPage " + name_)) return rc;
    if (!in_job_ || in_page_) return OsError(EINVAL);
    in_page_ = true;
    return kSuccess;
  }
  ResultCode Write(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    if (ResultCode rc = spooler_->Enter("Write " + name_ + " " + std::to_string(bytes.size())))
      return rc;
    Job* job = OpenJob();
    if (!job) return OsError(EINVAL);
    job->bytes.append(bytes);
    return kSuccess;
  }
  ResultCode EndPage() override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    if (ResultCode rc = spooler_->Enter("EndPage " + name_)) return rc;
    Job* job = OpenJob();
    if (!job || !in_page_) return OsError(EINVAL);
    in_page_ = false;
    ++job->pages;
    return kSuccess;
  }
  ResultCode EndDoc() override {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    // A scripted failure here leaves the document open, so closing the handle then marks the job
    // cancelled.
    if (ResultCode rc = spooler_->Enter("EndDoc " + name_)) return rc;
    Job* job = OpenJob();
    if (!job) return OsError(EINVAL);
    job->finished = true;
    // Kept apart from the queue, in the order documents end, so the bytes outlast RemovePrinter.
    spooler_->ended_jobs_.push_back(job->bytes);
    // A page still open is dropped with the document; pages counts only EndPage calls that
    // succeeded.
    in_job_ = in_page_ = false;
    return kSuccess;
  }

 private:
  // Shared body of the getters: fill runs under the lock and only after Enter and the lookup
  // succeed, so a failed call leaves the output untouched.
  template <typename Fill>
  ResultCode Query(const char* op, Fill fill) {
    std::lock_guard<std::mutex> lock(spooler_->mutex_);
    if (ResultCode rc = spooler_->Enter(std::string(op) + " " + name_)) return rc;
    Queue* queue = spooler_->Find(name_);
    if (!queue) return OsError(ENODEV);
    fill(*queue);
    return kSuccess;
  }
  // REQUIRES: spooler_->mutex_ held.
  Job* OpenJob() {
    Queue* queue = spooler_->Find(name_);
    if (!in_job_ || !queue || queue->jobs.empty()) return nullptr;
    return &queue->jobs.back();
  }

  FakeSpooler* spooler_;
  std::string name_;
  bool in_job_ = false;
  bool in_page_ = false;
};

void FakeSpooler::AddPrinter(const PrinterInfo& info, const PrinterPort& port) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue* queue = Find(info.name);
  // A name that differs only in case names the same printer; it keeps its first spelling.
  const std::string name = queue ? queue->info.name : info.name;
  if (!queue) queue = &queues_[name];
  queue->info = info;
  // Restores the stored spelling that the line above overwrote. RemovePrinter erases by info.name,
  // so it must equal the map key. Adding "LAB" after "Lab" updates one queue, still named Lab, and
  // keeps its jobs and status.
  queue->info.name = name;
  queue->port = port;
}

void FakeSpooler::RemovePrinter(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Queue* queue = Find(name)) queues_.erase(queue->info.name);
}

void FakeSpooler::SetPort(const std::string& name, const PrinterPort& port) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Queue* queue = Find(name)) queue->port = port;
}

void FakeSpooler::SetStatus(const std::string& name, std::uint32_t status, bool online) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Queue* queue = Find(name)) {
    queue->status = status;
    queue->online = online;
  }
}

void FakeSpooler::SetDelivering(const std::string& name, bool delivering) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Queue* queue = Find(name)) queue->delivering = delivering;
}

void FakeSpooler::FailCall(int n, ResultCode code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts calls through Enter from now on: with n = 2 the next succeeds (2 to 1), the one after
  // fails (1 to 0), and later ones succeed again. Zero or less fails nothing.
  fail_countdown_ = n;
  fail_code_ = code;
}

std::vector<std::string> FakeSpooler::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<FakeSpooler::Job> FakeSpooler::jobs(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = queues_.find(name);
  return found == queues_.end() ? std::vector<Job>{} : found->second.jobs;
}

std::vector<std::string> FakeSpooler::ended_jobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_jobs_;
}

std::string FakeSpooler::printed(const std::string& name) const {
  std::string bytes;
  // jobs() takes the mutex itself and returns a copy, so this method must not hold the lock when
  // calling it.
  for (const Job& job : jobs(name)) {
    if (job.finished) bytes += job.bytes;
  }
  return bytes;
}

// Callers hold mutex_. The call is logged before the countdown, so a call made to fail still shows
// up in calls().
ResultCode FakeSpooler::Enter(const std::string& call) {
  calls_.push_back(call);
  if (fail_countdown_ > 0 && --fail_countdown_ == 0) return fail_code_;
  return kSuccess;
}

FakeSpooler::Queue* FakeSpooler::Find(std::string_view name) {
  auto same = [name](const auto& entry) {
    // The four-iterator form compares lengths too, so "Lab" does not match "Lab2"; the unsigned
    // char parameters keep tolower within its valid range.
    return std::equal(
        name.begin(), name.end(), entry.first.begin(), entry.first.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  };
  auto found = std::find_if(queues_.begin(), queues_.end(), same);
  return found == queues_.end() ? nullptr : &found->second;
}

ResultCode FakeSpooler::ListPrinters(std::vector<PrinterInfo>* printers) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ResultCode rc = Enter("ListPrinters")) return rc;
  printers->clear();
  for (const auto& [name, queue] : queues_) printers->push_back(queue.info);
  return kSuccess;
}

ResultCode FakeSpooler::OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Logs the name as asked, while the handle logs the stored one: "OpenPrinter LAB" may be
  // followed by "StartPage Lab".
  if (ResultCode rc = Enter("OpenPrinter " + std::string(name))) return rc;
  // The handle keeps the spooler's spelling of the name, as the CUPS backend does.
  Queue* queue = Find(name);
  if (!queue) return OsError(ENODEV);
  *printer = std::make_unique<FakePrinterHandle>(this, queue->info.name);
  return kSuccess;
}
