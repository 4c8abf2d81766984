// termios serial ports. The fd stays non-blocking; every wait is a poll(2) on a
// steady_clock deadline, which is how the Windows time-out meanings are met.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "foundation/com_ports.h"
#include "foundation/serial_port.h"
#include "foundation/termios_settings.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = std::optional<SteadyClock::time_point>;  // none: wait without end

// Unix98 pty slaves: a pty refuses 7 data bits and parity and keeps 8N1.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
// COMMTIMEOUTS' MAXDWORD, which gives the read interval and multiplier special meanings.
constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFF;

bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}

SteadyClock::time_point After(SteadyClock::time_point start, std::uint64_t ms) {
  return start + std::chrono::milliseconds(ms);
}

Deadline Earlier(Deadline a, Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Waits for `events` on fd until `deadline`; true when ready, false on time-out. A
// hang-up or error counts as ready: the read or write that follows reports it.
bool WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
      timeout = left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
    }
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, timeout);
    if (r > 0) return true;
    if (r == 0) {
      if (!deadline || SteadyClock::now() >= *deadline) return false;
      continue;  // woke a little early
    }
    if (errno != EINTR) return true;
  }
}

class TermiosPort final : public SerialPort {
 public:
  TermiosPort(int fd, PortShare share) : fd_(fd), share_(share), pty_(IsPseudoTerminal(fd)) {}
  ~TermiosPort() override {
    // TIOCEXCL outlives this fd while others hold the tty (a test's pty keeps one), so
    // it is cleared here; the lock goes with the fd.
    if (share_ == PortShare::kExclusive) ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  ResultCode GetSettings(LineSettings* settings) override;
  ResultCode SetSettings(const LineSettings& settings) override;
  ResultCode SetTimeouts(const PortTimeouts& timeouts) override {
    timeouts_ = timeouts;
    return kSuccess;
  }
  ResultCode Read(void* buffer, std::size_t length, std::size_t* got) override;
  ResultCode Write(const void* data, std::size_t length, std::size_t* written) override;

 private:
  ResultCode ApplyTermios(const termios& wanted);
  void SetModemLine(int line, bool on);

  int fd_;
  PortShare share_;
  bool pty_;
  PortTimeouts timeouts_;
  bool dtr_on_ = true;  // the lines as last set, for a pty that cannot report them
  bool rts_on_ = true;
};

ResultCode TermiosPort::GetSettings(LineSettings* settings) {
  termios t;
  if (tcgetattr(fd_, &t) != 0) return LastOsError();
  ReadLineSettings(t, settings);
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    settings->dtr_on = (lines & TIOCM_DTR) != 0;
    settings->rts_on = (lines & TIOCM_RTS) != 0;
  } else {
    settings->dtr_on = dtr_on_;
    settings->rts_on = rts_on_;
  }
  return kSuccess;
}

ResultCode TermiosPort::SetSettings(const LineSettings& settings) {
  termios t;
  if (tcgetattr(fd_, &t) != 0) return LastOsError();
  if (ResultCode rc = ApplyLineSettings(settings, &t); rc != kSuccess) return rc;
  if (ResultCode rc = ApplyTermios(t); rc != kSuccess) return rc;
  dtr_on_ = settings.dtr_on;
  rts_on_ = settings.rts_on;
  SetModemLine(TIOCM_DTR, settings.dtr_on);
  // Under RTS/CTS flow control the driver owns RTS.
  if (!settings.rts_cts) SetModemLine(TIOCM_RTS, settings.rts_on);
  return kSuccess;
}

ResultCode TermiosPort::ApplyTermios(const termios& wanted) {
  if (tcsetattr(fd_, TCSANOW, &wanted) == 0) {
    if (pty_) return kSuccess;  // a pty may have kept 8N1; that is all it can do
    // tcsetattr succeeds when any part took effect; a real port must take them all.
    termios now;
    if (tcgetattr(fd_, &now) != 0) return LastOsError();
    constexpr tcflag_t kLineFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    if ((now.c_cflag & kLineFlags) != (wanted.c_cflag & kLineFlags) ||
        cfgetospeed(&now) != cfgetospeed(&wanted)) {
      return OsError(EINVAL);
    }
    return kSuccess;
  }
  if (errno != EINVAL || !pty_) return LastOsError();
  // A pty refuses a new size or parity at an unchanged speed; it keeps 8N1 in any case,
  // so the rest of the settings go in with those.
  termios kept = wanted;
  kept.c_cflag = (kept.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR)) | CS8;
  if (tcsetattr(fd_, TCSANOW, &kept) != 0) return LastOsError();
  return kSuccess;
}

void TermiosPort::SetModemLine(int line, bool on) {
  // A pty has no modem lines (ENOTTY); a real port's failure is left to show in the
  // device's behaviour, as Windows' escape functions are not checked by the callers.
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

ResultCode TermiosPort::Read(void* buffer, std::size_t length, std::size_t* got) {
  *got = 0;
  if (length == 0) return kSuccess;
  const PortTimeouts& t = timeouts_;
  const auto start = SteadyClock::now();
  // MAXDWORD interval and no total: return at once with what has arrived.
  const bool at_once =
      t.read_interval == kMaxTimeout && t.read_total_multiplier == 0 && t.read_total_constant == 0;
  // MAXDWORD interval and multiplier: return as soon as any byte has arrived.
  const bool first_byte = t.read_interval == kMaxTimeout &&
                          t.read_total_multiplier == kMaxTimeout &&
                          t.read_total_constant != kMaxTimeout;
  Deadline total;
  if (at_once) {
    total = start;
  } else if (first_byte) {
    total = After(start, t.read_total_constant);
  } else if (t.read_total_multiplier != 0 || t.read_total_constant != 0) {
    total = After(start, std::uint64_t{t.read_total_multiplier} * length + t.read_total_constant);
  }
  const bool use_interval = t.read_interval != 0 && t.read_interval != kMaxTimeout;
  auto* out = static_cast<unsigned char*>(buffer);
  Deadline between;  // set once the first byte is in
  for (;;) {
    ssize_t n = read(fd_, out + *got, length - *got);
    if (n > 0) {
      *got += static_cast<std::size_t>(n);
      if (*got == length || first_byte) return kSuccess;
      if (use_interval) between = After(SteadyClock::now(), t.read_interval);
      continue;
    }
    if (n == 0) return *got > 0 ? kSuccess : OsError(EIO);  // the line hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return *got > 0 ? kSuccess : LastOsError();
    if (!WaitFor(fd_, POLLIN, Earlier(total, between))) return kSuccess;
  }
}

ResultCode TermiosPort::Write(const void* data, std::size_t length, std::size_t* written) {
  *written = 0;
  const PortTimeouts& t = timeouts_;
  Deadline deadline;
  if (t.write_total_multiplier != 0 || t.write_total_constant != 0) {
    deadline = After(SteadyClock::now(),
                     std::uint64_t{t.write_total_multiplier} * length + t.write_total_constant);
  }
  const auto* in = static_cast<const unsigned char*>(data);
  while (*written < length) {
    ssize_t n = write(fd_, in + *written, length - *written);
    if (n > 0) {
      *written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return LastOsError();
    if (!WaitFor(fd_, POLLOUT, deadline)) return OsError(ETIMEDOUT);
  }
  return kSuccess;
}

// Locks the line and sets raw mode.
ResultCode PrepareLine(int fd, PortShare share, bool* excl_set) {
  const bool exclusive = share == PortShare::kExclusive;
  if (!isatty(fd)) return OsError(ENOTTY);
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // Held by another opener, in this process or another.
    return errno == EWOULDBLOCK ? OsError(EBUSY) : LastOsError();
  }
  if (exclusive) {
    // Keeps out openers that take no lock (root passes TIOCEXCL, hence the flock too).
    if (ioctl(fd, TIOCEXCL) != 0) return LastOsError();
    *excl_set = true;
  }
  termios t;
  if (tcgetattr(fd, &t) != 0) return LastOsError();
  MakeRawLine(&t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return LastOsError();
  if (exclusive) {
    // No one else reads this line: bytes left from an earlier user are dropped, as a
    // freshly opened port starts with an empty buffer.
    tcflush(fd, TCIFLUSH);
  }
  return kSuccess;
}

ResultCode OpenLine(const std::string& path, PortShare share, int* fd_out) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastOsError();
  bool excl_set = false;  // only our own TIOCEXCL is undone on failure
  if (ResultCode rc = PrepareLine(fd, share, &excl_set); rc != kSuccess) {
    if (excl_set) ioctl(fd, TIOCNXCL);
    close(fd);
    return rc;
  }
  *fd_out = fd;
  return kSuccess;
}

class TermiosPorts final : public SerialPorts {
 public:
  ResultCode Open(std::string_view name, PortShare share,
                  std::unique_ptr<SerialPort>* port) override {
    int fd = -1;
    if (ResultCode rc = OpenLine(ResolvePortName(name), share, &fd); rc != kSuccess) return rc;
    *port = std::make_unique<TermiosPort>(fd, share);
    return kSuccess;
  }
  ResultCode ListPresent(std::vector<PresentPort>* ports) override {
    return ListPresentPorts(ports);
  }
};

}  // namespace

std::unique_ptr<SerialPorts> CreateTermiosPorts() { return std::make_unique<TermiosPorts>(); }

std::unique_ptr<SerialPorts> CreateSystemPorts() { return CreateTermiosPorts(); }
