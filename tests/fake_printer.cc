/*
 * Runs a TCP listener on loopback whose single worker thread serves connections in turn, while
 * test threads script its replies and collect results through fields guarded by one mutex. For
 * each connection the worker sends the greeting, reads until the peer closes or the first byte
 * proves to be DLE, then files the bytes as a job or hands the socket to the status loop. Stored
 * results are announced on one condition variable, where both waiting calls sleep. A byte in the
 * wake pipe ends the worker's polls, so shutdown need not wait for a peer to close.
 */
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
#include <string_view>

namespace {
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
constexpr char kStatusFixedBits = 0x12;  // every DLE EOT 1/2/4 answer has bits 1 and 4 set
}  // namespace

FakePrinter::FakePrinter() : FakePrinter(nullptr) {}

FakePrinter::FakePrinter(JobHandler on_job) : on_job_(std::move(on_job)) {
  // When a setup step fails, the constructor returns with port_ still 0 and no thread running; the
  // destructor copes because descriptors start at -1 and it joins only a joinable thread.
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
  // Started last, because AcceptLoop uses listen_fd_ and wake_pipe_ without the mutex.
  thread_ = std::thread([this] { AcceptLoop(); });
}

FakePrinter::~FakePrinter() {
  // Nothing reads this byte, so the pipe stays readable and a poll entered later also sees the
  // stop.
  if (wake_pipe_[1] >= 0) {
    char stop = 1;
    (void)!write(wake_pipe_[1], &stop, 1);
  }
  // Joining comes before closing, so the worker cannot poll a descriptor number that has been
  // closed or reused.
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
    std::string greeting;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      greeting = greeting_;
    }
    if (!greeting.empty()) (void)!send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    std::string job;
    bool complete = ReadJob(fd, &job);
    // A peer that closes without sending anything leaves job empty; it skips this branch and
    // counts as an empty job.
    if (complete && !job.empty() && job.front() == kDle) {
      complete = ServeStatus(fd, &job);
      close(fd);
      if (!complete) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        status_connections_.push_back(std::move(job));
      }
      arrived_.notify_all();
      continue;
    }
    close(fd);
    if (!complete) return;
    if (on_job_) {
      // Called without the mutex, so the handler may use the setters; the next connection waits
      // until it returns.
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
      // front() is the first byte of the connection, so a DLE further into a job does not divert
      // it.
      if (job->front() == kDle) return true;  // a status connection: ServeStatus takes it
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

void FakePrinter::SetCondition(const Condition& condition) {
  std::lock_guard<std::mutex> lock(mutex_);
  condition_ = condition;
}

void FakePrinter::SetGreeting(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  greeting_ = bytes;
}

void FakePrinter::SetStatusReply(StatusReply reply, std::chrono::milliseconds slow_delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_reply_ = reply;
  slow_delay_ = slow_delay;
}

std::vector<std::string> FakePrinter::WaitStatusConnections(std::size_t count,
                                                            std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Entries are not removed, so count is a total since construction, and a time-out still returns
  // those that closed.
  if (!arrived_.wait_for(lock, timeout, [&] { return status_connections_.size() >= count; })) {
    ADD_FAILURE() << status_connections_.size() << " status connections closed at " << uri()
                  << ", expected " << count;
  }
  return status_connections_;
}

// Builds the byte from the condition, then lets the reply mode replace or extend it. For n = 2
// with cover_open and paper_end the answer is 0x12 | 0x04 | 0x20 = 0x36; kTwoBytes with nothing
// set and n = 1 gives 0x12, 0x16.
std::string FakePrinter::StatusAnswer(char n) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Condition& c = condition_;
  char answer = kStatusFixedBits;
  switch (n) {
    case 1: answer |= (c.drawer_signal_high ? 0x04 : 0) | (c.offline ? 0x08 : 0); break;
    case 2:
      answer |= (c.cover_open ? 0x04 : 0) | (c.paper_end ? 0x20 : 0) | (c.error ? 0x40 : 0);
      break;
    case 4: answer |= (c.paper_near_end ? 0x0C : 0) | (c.paper_end ? 0x60 : 0); break;
    default: return "";
  }
  switch (status_reply_) {
    case StatusReply::kSilent: return "";
    case StatusReply::kGarbage: return "\xFF";
    case StatusReply::kTwoBytes: return {answer, static_cast<char>(answer | 0x04)};
    default: return std::string(1, answer);
  }
}

bool FakePrinter::Pause(std::chrono::milliseconds delay) {
  pollfd stop{wake_pipe_[0], POLLIN, 0};
  return poll(&stop, 1, static_cast<int>(delay.count())) == 0;
}

bool FakePrinter::ServeStatus(int fd, std::string* received) {
  std::size_t answered = 0;  // bytes of `received` already taken as requests
  char buf[256];
  for (;;) {
    // Requests are cut in threes from the first byte. With 7 bytes received, two are handled and
    // the last byte waits for the next read.
    while (received->size() - answered >= 3) {
      const std::string_view request(received->data() + answered, 3);
      answered += 3;
      if (request[0] != kDle || request[1] != kEot) continue;  // kept, never answered
      std::string answer = StatusAnswer(request[2]);
      std::chrono::milliseconds delay{0};
      {
        // StatusAnswer has released the mutex by now; the delay is read under it but waited out
        // without it, so setters are not held up.
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_reply_ == StatusReply::kSlow) delay = slow_delay_;
      }
      if (delay.count() > 0 && !Pause(delay)) return false;
      if (!answer.empty()) (void)!send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n > 0) {
      received->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return true;
    }
  }
}
