// A network printer on 127.0.0.1: accepts the spooler's connections (socket:// backend) and
// captures every byte; one connection is one job.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakePrinter {
 public:
  using JobHandler = std::function<void(std::string job)>;

  /// Listens on an ephemeral port at once.
  FakePrinter();
  /// As above, but each completed job goes to `on_job` (on the printer's thread) instead
  /// of the list that WaitJob and TakeJobs read.
  explicit FakePrinter(JobHandler on_job);
  ~FakePrinter();
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  int port() const { return port_; }
  /// "socket://127.0.0.1:<port>"
  std::string uri() const;

  /// The next whole job (its connection closed) not yet returned, in arrival order, or
  /// "" with a test failure when none completes within `timeout`.
  std::string WaitJob(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  /// Jobs completed so far and not yet returned (does not wait).
  std::vector<std::string> TakeJobs();

 private:
  void AcceptLoop();
  // The whole job of one connection; false when the printer is stopping.
  bool ReadJob(int fd, std::string* job);

  JobHandler on_job_;

  int listen_fd_ = -1;
  int port_ = 0;
  int wake_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;  // guarded by mutex_
};
