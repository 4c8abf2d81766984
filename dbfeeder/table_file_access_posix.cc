#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "dbfeeder/result_codes.h"
#include "dbfeeder/table_file_access.h"
#include "foundation/fresh_file.h"

namespace {

constexpr int kMaxNameCounter = 9999;

// rename(2) that fails with EEXIST instead of replacing the target.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// Renames `from` to the first free time-stamped name in the error folder: 0 or errno.
int RenameToFreeName(const std::string& from, const std::string& error_folder,
                     std::string_view name, const std::tm& local_time) {
  for (int counter = 0; counter <= kMaxNameCounter; ++counter) {
    const std::string target = error_folder + "/" + ErrorFolderName(local_time, name, counter);
    int err = RenameNoReplace(from, target);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

}  // namespace

LockedTableFile::~LockedTableFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

ResultCode LockedTableFile::Open(const std::string& path, const std::function<void()>& wait) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastOsError();
  handle_ = fd;
  for (int retries = 0;; ++retries) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kSuccess;
    if (errno != EWOULDBLOCK || retries == kSharingRetries) return LastOsError();
    wait();
  }
}

std::optional<FileIdentity> LockedTableFile::Identity() const {
  struct stat info;
  if (handle_ < 0 || fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

ResultCode LockedTableFile::ReadAll(FileText& text) const {
  const int fd = static_cast<int>(handle_);
  struct stat info;
  if (fstat(fd, &info) != 0) return LastOsError();
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  // Left uninitialised: the read fills it.
  text.bytes.reset(new (std::nothrow) char[size + 1]);
  if (!text.bytes) return dbfeeder::kNoMemoryForFile;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, text.bytes.get() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastOsError();
    if (n == 0) break;  // shrank since fstat
    done += static_cast<std::size_t>(n);
  }
  text.size = done;
  return kSuccess;
}

void LockedTableFile::ReleaseForClaim() {}

bool IsSharingViolation(ResultCode code) { return code == OsError(EWOULDBLOCK); }

ClaimedTableFile::ClaimedTableFile(const std::string& folder, const std::string& name,
                                   FileIdentity read)
    : path_(folder + "/" + name),
      claimed_path_(folder + "/" + std::string(kClaimName)),
      name_(name) {
  if (rename(path_.c_str(), claimed_path_.c_str()) != 0) return;
  held_ = true;
  // Followed, as the open followed it: a link in the folder stands for the file it names.
  struct stat info;
  if (stat(claimed_path_.c_str(), &info) == 0 &&
      FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)} == read) {
    return;
  }
  PutBack();
}

void ClaimedTableFile::Delete() {
  unlink(claimed_path_.c_str());
  held_ = false;
}

void ClaimedTableFile::PutBack() {
  held_ = false;
  if (RenameNoReplace(claimed_path_, path_) == EEXIST) unlink(claimed_path_.c_str());
}

ResultCode MoveToErrorFolder(const std::string& path, const std::string& error_folder,
                             std::string_view name, const std::tm& local_time) {
  int err = RenameToFreeName(path, error_folder, name, local_time);
  if (err != EXDEV) return err == 0 ? kSuccess : OsError(err);
  // Another file system: the file is copied whole to a temporary name there first (made
  // afresh, as others may write in that folder), so a time-stamped name never holds part
  // of a file, and a copy that fails (a full file system) leaves nothing behind.
  const std::string copy = error_folder + "/~" + std::string(name);
  if (ResultCode code = CopyToFreshFile(path, copy); code != kSuccess) return code;
  err = RenameToFreeName(copy, error_folder, name, local_time);
  if (err != 0) {
    unlink(copy.c_str());
    return OsError(err);
  }
  unlink(path.c_str());
  return kSuccess;
}
