#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/os_errors.h"
#include "foundation/read_whole.h"
#include "foundation/text_file.h"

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

ResultCode ReadTextFile(const std::string& path, std::string* out, const FileHeadCheck& check) {
  out->clear();
  Fd file{-1};
  struct stat st {};
  if (ResultCode rc = OpenRegularFile(path, &file, &st); rc != kSuccess) return rc;
  return ReadWhole(
      static_cast<std::uint64_t>(st.st_size),
      [&file](std::span<char> into, std::size_t* got) {
        for (;;) {
          const ssize_t n = read(file.fd, into.data(), into.size());
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return LastOsError();
          *got = static_cast<std::size_t>(n);
          return kSuccess;
        }
      },
      out, check);
}
