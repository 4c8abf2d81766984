// The stream file and its placement on POSIX files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fetchsvc/transfer_files.h"
#include "foundation/fresh_file.h"

StreamFile::~StreamFile() { Close(); }

ResultCode StreamFile::Create(const std::string& path) {
  Close();
  int fd = -1;
  const ResultCode rc = CreateFreshFile(path, &fd);
  handle_ = fd;
  return rc;
}

ResultCode StreamFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // May take fewer bytes than offered, so the loop offers the rest: of 10000 bytes with 4096
    // taken, 5904 go round again.
    ssize_t n = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return LastOsError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return kSuccess;
}

void StreamFile::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

ResultCode PlaceFinishedFile(const TransferFolders& folders, const TransferPaths& paths) {
  struct stat stream_dir {};
  struct stat save_dir {};
  if (stat(folders.stream.c_str(), &stream_dir) != 0) return LastOsError();
  if (stat(folders.save.c_str(), &save_dir) != 0) return LastOsError();
  // Device and inode together identify a folder, so two spellings of one path, or a symbolic link
  // to it, still match.
  if (stream_dir.st_dev == save_dir.st_dev && stream_dir.st_ino == save_dir.st_ino) {
    return kSuccess;  // one folder for both: the file is already in place
  }
  if (stream_dir.st_dev == save_dir.st_dev) {
    return rename(paths.stream_file.c_str(), paths.final_file.c_str()) == 0 ? kSuccess
                                                                            : LastOsError();
  }
  const ResultCode copied = CopyToFreshFile(paths.stream_file, paths.temp_file);
  if (copied != kSuccess) return copied;
  if (rename(paths.temp_file.c_str(), paths.final_file.c_str()) != 0) {
    // Taken before the unlink, which may overwrite errno.
    ResultCode rc = LastOsError();
    unlink(paths.temp_file.c_str());
    return rc;
  }
  // Runs only once the final name holds the whole copy; its result is ignored, so a leftover
  // stream file does not fail the transfer.
  unlink(paths.stream_file.c_str());
  return kSuccess;
}
