// File side of the import: taking a table file from its producer, reading it whole, and
// taking it out of the folder afterwards (deleted, or moved into the error folder).
//
// A producer that still writes a file holds it open without sharing on Windows, or holds
// flock(LOCK_EX) on it elsewhere (or writes it under a name starting with "." or "~" and
// renames it when complete); either is the sharing violation. A producer may rename a newer file
// over a name at any time, so a file leaves the folder only when the name still stands for the file
// that was read.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/result_code.h"

inline constexpr int kSharingRetries = 4;
inline constexpr std::chrono::milliseconds kSharingRetryWait{1000};

/// Which file a name stands for.
struct FileIdentity {
  std::uint64_t device = 0;  // device, or volume serial number
  std::uint64_t inode = 0;   // inode, or file index
  bool operator==(const FileIdentity&) const = default;
};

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
  /// violation (IsSharingViolation). Other failures: the operating-system error.
  [[nodiscard]] ResultCode Open(const std::string& path, const std::function<void()>& wait);
  /// The whole file: dbfeeder::kNoMemoryForFile or OsError(errno) on failure.
  [[nodiscard]] ResultCode ReadAll(FileText& text) const;
  /// The open file's identity; none when no file is open.
  [[nodiscard]] std::optional<FileIdentity> Identity() const;
  /// Called before the file is claimed (ClaimedTableFile). Where a lock is advisory it is kept
  /// until the file has left the folder; where the open itself excludes others (Windows) the
  /// file is closed, as an open file cannot be renamed, and a producer that opens it again
  /// meanwhile holds the rename off with its own exclusive open.
  void ReleaseForClaim();

 private:
  std::intptr_t handle_ = -1;  // the file descriptor, or the file's HANDLE
};

[[nodiscard]] bool IsSharingViolation(ResultCode code);

/// A table file taken out of its folder under a private name beside it (one the scan skips),
/// so that no producer's rename can replace it while it is deleted or moved. A file left
/// claimed when the object goes is put back under its name, unless a newer file has taken
/// the name meanwhile: that one replaces it, as the producer's rename would have.
class ClaimedTableFile {
 public:
  /// The private name, beside the table files.
  static constexpr std::string_view kClaimName = ".dbfeeder-claimed";

  /// Claims `folder`/`name` if the name still stands for `read`. A newer file that a
  /// producer renamed over the name is put back at once and left for a later scan.
  ClaimedTableFile(const std::string& folder, const std::string& name, FileIdentity read);
  ~ClaimedTableFile();
  ClaimedTableFile(const ClaimedTableFile&) = delete;
  ClaimedTableFile& operator=(const ClaimedTableFile&) = delete;

  /// True while the file that was read is held under the private name.
  [[nodiscard]] bool held() const { return held_; }
  /// Deletes the claimed file.
  void Delete();
  /// Moves the claimed file into the error folder (MoveToErrorFolder). On failure it stays
  /// claimed and goes back under its name.
  [[nodiscard]] ResultCode MoveToErrorFolder(const std::string& error_folder,
                                             const std::tm& local_time);

 private:
  void PutBack();

  std::string path_;
  std::string claimed_path_;
  std::string name_;
  bool held_ = false;
};

/// "YYYYMMDD_hhmmss_name", or "YYYYMMDD_hhmmss-N_name" for the N-th name taken; a name
/// that would make it longer than 255 bytes is cut to fit, between two UTF-8 characters.
[[nodiscard]] std::string ErrorFolderName(const std::tm& local_time, std::string_view name,
                                          int counter);

/// Moves `path` into `error_folder` under the first free time-stamped name; a file
/// already there is never replaced. Across file systems the file is copied whole under
/// "~name" there first; a failed copy leaves nothing in the error folder and `path` as it
/// was.
[[nodiscard]] ResultCode MoveToErrorFolder(const std::string& path, const std::string& error_folder,
                                           std::string_view name, const std::tm& local_time);
