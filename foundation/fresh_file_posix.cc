/*
 * Creates files by removing the name and then making it exclusively, and copies into such a file
 * with sendfile. The source is opened first, so one that cannot be opened leaves the target as it
 * was.
 */
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/fresh_file.h"

namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

ResultCode CreateFreshFile(const std::string& path, int* fd) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return LastOsError();
  *fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  return *fd < 0 ? LastOsError() : kSuccess;
}

ResultCode CopyToFreshFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return LastOsError();
  int out = -1;
  ResultCode rc = CreateFreshFile(to, &out);
  while (rc == kSuccess) {
    ssize_t n = sendfile(out, in, nullptr, 1 << 30);
    if (n == 0) break;
    // After EINTR the loop calls again; sendfile continues from the files' own offsets.
    if (n < 0 && errno != EINTR) rc = LastOsError();
  }
  if (out >= 0 && close(out) != 0 && rc == kSuccess) rc = LastOsError();
  close(in);
  // A negative descriptor means no file was created here, so there is nothing to remove.
  if (rc != kSuccess && out >= 0) unlink(to.c_str());
  return rc;
}
