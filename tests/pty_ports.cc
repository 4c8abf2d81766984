#include "tests/pty_ports.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tests/windows_target.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPortsDirVariable = "POS_PORTS_DIR";

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the master has bytes or `deadline` passes; true when there are bytes.
bool WaitReadable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, MillisecondsLeft(deadline));
    if (r > 0) return (p.revents & POLLIN) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

PtyDevice::PtyDevice() {
  int master = -1;
  int slave = -1;
  char name[128] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed: " << strerror(errno);
    return;
  }
  // Neither fd may leak into a service started by the test: a child holding the slave
  // would keep the line alive, and one holding the master would hear the device's bytes.
  SetCloseOnExec(master);
  SetCloseOnExec(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  MakeRaw(master);
  MakeRaw(slave);
  master_ = master;
  // The slave stays open so that the pty survives between the service's opens (the last
  // close of a slave hangs the line up). It takes no lock, so exclusive opens still
  // exclude each other; the serial layer clears TIOCEXCL when it closes.
  slave_keepalive_ = slave;
  slave_path_ = name;
}

PtyDevice::~PtyDevice() {
  if (slave_keepalive_ >= 0) close(slave_keepalive_);
  if (master_ >= 0) close(master_);
}

void PtyDevice::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyDevice::Write(const std::string& bytes) {
  std::size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && Clock::now() < deadline) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 50);
      continue;
    }
    ADD_FAILURE() << "pty write failed after " << done << " of " << bytes.size()
                  << " bytes: " << strerror(errno);
    return;
  }
}

std::string PtyDevice::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  const auto deadline = Clock::now() + timeout;
  char buffer[4096];
  while (got.size() < count) {
    if (!WaitReadable(master_, deadline)) break;
    std::size_t want = std::min(sizeof buffer, count - got.size());
    ssize_t n = read(master_, buffer, want);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;  // EIO: no slave is open at the moment
    }
  }
  return got;
}

std::string PtyDevice::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::string got;
  char buffer[4096];
  for (;;) {
    if (!WaitReadable(master_, Clock::now() + quiet)) break;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;
    }
  }
  return got;
}

TempPortsFolder::TempPortsFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/pos-ports-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
    return;
  }
  path_ = tmpl;
  if (const char* previous = getenv(kPortsDirVariable)) {
    had_previous_ = true;
    previous_ = previous;
  }
  setenv(kPortsDirVariable, path_.c_str(), 1);
}

TempPortsFolder::~TempPortsFolder() {
  for (int number : wine_ports_) UnmapWinePort(number);
  if (had_previous_) {
    setenv(kPortsDirVariable, previous_.c_str(), 1);
  } else {
    unsetenv(kPortsDirVariable);
  }
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempPortsFolder::Map(int number, const std::string& device) {
  Unmap(number);
  std::error_code ec;
  std::filesystem::create_symlink(device, path_ + "/COM" + std::to_string(number), ec);
  if (ec) ADD_FAILURE() << "cannot map COM" << number << ": " << ec.message();
  if (TestingWindowsPrograms()) {
    MapWinePort(number, device);
    wine_ports_.insert(number);
  }
}

void TempPortsFolder::Unmap(int number) {
  std::error_code ec;
  std::filesystem::remove(path_ + "/COM" + std::to_string(number), ec);
  if (wine_ports_.erase(number) != 0) UnmapWinePort(number);
}
