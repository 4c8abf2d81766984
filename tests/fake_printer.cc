#include "tests/fake_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

FakePrinter::FakePrinter() : FakePrinter(nullptr) {}

FakePrinter::FakePrinter(JobHandler on_job) : on_job_(std::move(on_job)) {
  if (pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    std::perror("fake_printer: pipe");
    return;
  }
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listen_fd_, 8) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("fake_printer: listen");
    return;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { AcceptLoop(); });
}

FakePrinter::~FakePrinter() {
  if (wake_pipe_[1] >= 0) {
    char stop = 1;
    (void)!write(wake_pipe_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : {listen_fd_, wake_pipe_[0], wake_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::string FakePrinter::uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

void FakePrinter::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string job;
    bool complete = ReadJob(fd, &job);
    close(fd);
    if (!complete) return;
    if (on_job_) {
      on_job_(std::move(job));
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    arrived_.notify_all();
  }
}

bool FakePrinter::ReadJob(int fd, std::string* job) {
  char buf[65536];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n > 0) {
      job->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return true;  // the spooler closed the connection: the job is whole
    }
  }
}

std::string FakePrinter::WaitJob(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !jobs_.empty(); })) {
    ADD_FAILURE() << "no job arrived at " << uri() << " within " << timeout.count() << " ms";
    return "";
  }
  std::string job = std::move(jobs_.front());
  jobs_.erase(jobs_.begin());
  return job;
}

std::vector<std::string> FakePrinter::TakeJobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> jobs;
  jobs.swap(jobs_);
  return jobs;
}
