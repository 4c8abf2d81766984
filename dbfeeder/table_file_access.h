// File side of the import: taking a table file from its producer, reading it whole, and
// moving a failed file into the error folder.
//
// A producer that still writes a file holds flock(LOCK_EX) on it (or writes it under a
// name starting with "." or "~" and renames it when complete); a held lock is the
// sharing violation.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/result_code.h"

inline constexpr int kSharingRetries = 4;
inline constexpr std::chrono::milliseconds kSharingRetryWait{1000};

/// The bytes of a table file, read whole.
struct FileText {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};

/// An open table file under our exclusive lock; closed (and unlocked) when it goes.
class LockedTableFile {
 public:
  LockedTableFile() = default;
  ~LockedTableFile();
  LockedTableFile(const LockedTableFile&) = delete;
  LockedTableFile& operator=(const LockedTableFile&) = delete;

  /// Opens an existing file for reading and writing and locks it. A lock held elsewhere is
  /// retried after `wait()` up to kSharingRetries times; then the result is the sharing
  /// violation (OsError(EWOULDBLOCK)). Other failures: OsError(errno).
  [[nodiscard]] ResultCode Open(const std::string& path, const std::function<void()>& wait);
  /// The whole file: kNoMemoryForFile or OsError(errno) on failure.
  [[nodiscard]] ResultCode ReadAll(FileText& text) const;

 private:
  int fd_ = -1;
};

[[nodiscard]] bool IsSharingViolation(ResultCode code);

/// "YYYYMMDD_hhmmss_name", or "YYYYMMDD_hhmmss-N_name" for the N-th name taken.
[[nodiscard]] std::string ErrorFolderName(const std::tm& local_time, std::string_view name,
                                          int counter);

/// Moves `path` into `error_folder` under the first free time-stamped name; a file
/// already there is never replaced.
[[nodiscard]] ResultCode MoveToErrorFolder(const std::string& path, const std::string& error_folder,
                                           std::string_view name, const std::tm& local_time);
