#include "foundation/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "foundation/os_errors.h"

namespace {
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Opens `path` for reading only when it names a regular file. The open does not block, so
// a FIFO without a writer (or a device that waits for carrier) cannot hold the service;
// after the check the descriptor reads as usual.
ResultCode OpenRegularFile(const std::string& path, Fd* file, struct stat* st) {
  file->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file->fd < 0) return LastOsError();
  if (fstat(file->fd, st) != 0) return LastOsError();
  if (S_ISDIR(st->st_mode)) return OsError(EISDIR);
  if (!S_ISREG(st->st_mode)) return os_error::kInvalidArgument;
  const int flags = fcntl(file->fd, F_GETFL);
  if (flags < 0 || fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return LastOsError();
  return kSuccess;
}
}  // namespace

ResultCode ReadTextFile(const std::string& path, std::string* out) {
  out->clear();
  Fd file{-1};
  struct stat st {};
  if (ResultCode rc = OpenRegularFile(path, &file, &st); rc != kSuccess) return rc;
  try {
    out->resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return kReadFileNoMemory;
  } catch (const std::length_error&) {
    return kReadFileNoMemory;
  }
  std::size_t have = 0;
  while (have < out->size()) {
    ssize_t n = read(file.fd, out->data() + have, out->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastOsError();
    if (n == 0) break;  // the file shrank while we read it
    have += static_cast<std::size_t>(n);
  }
  out->resize(have);
  return kSuccess;
}
