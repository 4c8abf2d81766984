// A network printer on 127.0.0.1: accepts the spooler's connections (socket:// backend) and
// captures every byte; one connection is one job. A connection whose first byte is DLE is a
// status connection instead: DLE EOT 1, 2 and 4 are answered from a scripted condition, and
// its bytes are kept apart from the jobs. Connections are served one at a time, as a
// single-connection printer does.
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

  /// What the printer reports to real-time status requests.
  struct Condition {
    bool drawer_signal_high = false;  // drawer connector pin 3
    bool offline = false;
    bool cover_open = false;
    bool paper_near_end = false;
    bool paper_end = false;
    bool error = false;
  };
  /// How it answers them: the condition's bytes, nothing, bytes without the fixed bits
  /// (0xFF), the condition's bytes after a delay, or each answer followed by a second byte
  /// (the answer with bit 2 set, which reads as drawer high, cover open or near end).
  enum class StatusReply { kAnswer, kSilent, kGarbage, kSlow, kTwoBytes };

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

  void SetCondition(const Condition& condition);
  void SetStatusReply(StatusReply reply,
                      std::chrono::milliseconds slow_delay = std::chrono::milliseconds(400));
  /// Bytes sent on every connection as soon as it is accepted, as printers with automatic
  /// status do; empty (the default) sends nothing.
  void SetGreeting(const std::string& bytes);
  /// The bytes of every status connection closed so far, once at least `count` have
  /// closed (a test failure after `timeout`).
  std::vector<std::string> WaitStatusConnections(
      std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  void AcceptLoop();
  // The whole job of one connection; false when the printer is stopping.
  bool ReadJob(int fd, std::string* job);
  // Answers the requests of a status connection whose first bytes are `received`, until
  // it closes; false when the printer is stopping.
  bool ServeStatus(int fd, std::string* received);
  // The answer to DLE EOT n, or "" for no answer.
  std::string StatusAnswer(char n);
  // Waits `delay` unless the printer stops; false when it does.
  bool Pause(std::chrono::milliseconds delay);

  JobHandler on_job_;

  int listen_fd_ = -1;
  int port_ = 0;
  int wake_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;                    // guarded by mutex_
  Condition condition_;                              // guarded by mutex_
  StatusReply status_reply_ = StatusReply::kAnswer;  // guarded by mutex_
  std::chrono::milliseconds slow_delay_{400};        // guarded by mutex_
  std::string greeting_;                             // guarded by mutex_
  std::vector<std::string> status_connections_;      // guarded by mutex_
};
