#include "foundation/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace {
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};
}  // namespace

ResultCode ReadTextFile(const std::string& path, std::string* out) {
  out->clear();
  Fd file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return LastOsError();
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return LastOsError();
  if (S_ISDIR(st.st_mode)) return OsError(EISDIR);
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
