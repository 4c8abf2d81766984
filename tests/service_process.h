// Runs one of the built services as a child process with pipes on its standard input and
// output, as the front-end does, so tests assert exact reply lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class ServiceProcess {
 public:
  using Env = std::map<std::string, std::string>;

  /// Starts `program_path` in `workdir` (the current folder when empty) with `env` added to
  /// the test's environment. Fails the test (and returns null) when it cannot start.
  static std::unique_ptr<ServiceProcess> Start(const std::string& program_path,
                                               const std::string& workdir = "",
                                               const Env& env = {});
  /// Closes the pipes and, if the child is still running after a second, kills it.
  ~ServiceProcess();

  /// Writes all of `bytes` to the child's standard input.
  void Write(std::string_view bytes);
  /// One line up to and including its "\n" (so replies keep their "\r\n"); "" when nothing
  /// complete arrives within `timeout` or the output ends.
  std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Everything that arrives until the output has been quiet for `quiet`.
  std::string ReadUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  /// Closes the child's standard input (the front-end's way to end a service).
  void CloseInput();
  /// Closes the test's end of the child's standard output, as a front-end that has gone
  /// away: the child's later writes fail (EPIPE, or SIGPIPE if it does not ignore it).
  void CloseOutput();
  /// The exit code, or -1 when the child has not exited within `timeout`.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  pid_t pid() const { return pid_; }

 private:
  ServiceProcess() = default;
  bool FillBuffer(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int in_fd_ = -1;   // child's stdin
  int out_fd_ = -1;  // child's stdout
  bool exited_ = false;
  int exit_code_ = -1;
  std::string pending_;  // read but not yet returned
};
