#include "fetchsvc/transfer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/fresh_file.h"

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

TransferPaths MakeTransferPaths(const TransferFolders& folders, std::string_view save_as) {
  TransferPaths paths;
  paths.stream_file = folders.stream + "/" + std::string(save_as);
  paths.final_file = folders.save + "/" + std::string(save_as);
  paths.temp_file = folders.save + "/~" + std::string(save_as);
  return paths;
}

StreamFile::~StreamFile() { Close(); }

ResultCode StreamFile::Create(const std::string& path) {
  Close();
  return CreateFreshFile(path, &fd_);
}

ResultCode StreamFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastOsError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return kSuccess;
}

void StreamFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

ResultCode PlaceFinishedFile(const TransferFolders& folders, const TransferPaths& paths) {
  struct stat stream_dir {};
  struct stat save_dir {};
  if (stat(folders.stream.c_str(), &stream_dir) != 0) return LastOsError();
  if (stat(folders.save.c_str(), &save_dir) != 0) return LastOsError();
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
    ResultCode rc = LastOsError();
    unlink(paths.temp_file.c_str());
    return rc;
  }
  unlink(paths.stream_file.c_str());
  return kSuccess;
}
