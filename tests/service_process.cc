/*
 * Runs a program as a child joined to the test by two pipes. Output goes through one buffer:
 * FillBuffer appends what a single read brings, and ReadLine and ReadUntilQuiet take from it, so
 * bytes after a returned line wait for the next call. A child's exit status can be collected only
 * once, so WaitExit keeps it, and the destructor checks that before it signals the pid.
 */
#include "tests/service_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "tests/windows_target.h"

extern char** environ;

std::unique_ptr<ServiceProcess> ServiceProcess::Start(const std::string& program_path,
                                                      const std::string& workdir, const Env& env) {
  int in_pipe[2], out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return nullptr;
  }
  // A reply written after the test closed its end must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return nullptr;
  }
  if (pid == 0) {
    // The test may run with fd 0 or 1 closed (ctest can), so a pipe end may already sit on
    // 0 or 1: move both ends above 2 first, then dup2 clears close-on-exec on the targets.
    int child_in = fcntl(in_pipe[0], F_DUPFD_CLOEXEC, 3);
    int child_out = fcntl(out_pipe[1], F_DUPFD_CLOEXEC, 3);
    if (child_in < 0 || child_out < 0) _exit(125);
    dup2(child_in, 0);
    dup2(child_out, 1);
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    // An ignored signal stays ignored across exec, so without this the service would inherit the
    // test's setting.
    signal(SIGPIPE, SIG_DFL);
    if (program_path.ends_with(".exe")) {
      const std::string wine = WineLoader();
      execl(wine.c_str(), wine.c_str(), program_path.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program_path.c_str(), program_path.c_str(), static_cast<char*>(nullptr));
    }
    // Reached only when execl fails. Start has already returned an object by then, so the failure
    // shows up as exit code 127 from WaitExit; 126 means the folder could not be entered, 125 that
    // the pipe ends could not be moved. _exit avoids running the test's own exit handlers in the
    // child.
    _exit(127);
  }
  // While the parent held the write end of the output pipe, its reads would never see end of file
  // after the child exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  std::unique_ptr<ServiceProcess> p(new ServiceProcess());
  p->pid_ = pid;
  p->in_fd_ = in_pipe[1];
  p->out_fd_ = out_pipe[0];
  return p;
}

ServiceProcess::~ServiceProcess() {
  CloseInput();
  // Closing the input first lets the service end by itself. After a kill, waitpid collects the
  // child so that no zombie remains.
  if (!exited_ && WaitExit(std::chrono::seconds(3)) < 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

void ServiceProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(in_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "write to service failed";
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool ServiceProcess::FillBuffer(std::chrono::steady_clock::time_point deadline) {
  if (out_fd_ < 0) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() < 0) return false;
  pollfd pfd{out_fd_, POLLIN, 0};
  // Waits only for the time left until the caller's deadline. ReadLine keeps one deadline for the
  // whole line, so a slow trickle cannot extend it, while ReadUntilQuiet sets a new one after each
  // read.
  int r = poll(&pfd, 1, static_cast<int>(left.count()));
  if (r <= 0) return false;
  char buf[65536];
  ssize_t n = read(out_fd_, buf, sizeof buf);
  if (n <= 0) return false;
  pending_.append(buf, static_cast<size_t>(n));
  return true;
}

std::string ServiceProcess::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl + 1);
      pending_.erase(0, nl + 1);
      return line;
    }
    if (!FillBuffer(deadline)) return "";
  }
}

std::string ServiceProcess::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  while (FillBuffer(std::chrono::steady_clock::now() + quiet)) {
  }
  std::string all;
  all.swap(pending_);
  return all;
}

void ServiceProcess::CloseInput() {
  if (in_fd_ >= 0) {
    close(in_fd_);
    in_fd_ = -1;
  }
}

void ServiceProcess::CloseOutput() {
  if (out_fd_ >= 0) {
    close(out_fd_);
    out_fd_ = -1;
  }
}

int ServiceProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (exited_) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      // A child ended by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
