#include <windows.h>

#include <new>

#include "dbfeeder/file_probe_windows.h"
#include "dbfeeder/result_codes.h"
#include "dbfeeder/table_file_access.h"
#include "dbfeeder/table_folder.h"
#include "foundation/os_errors.h"
#include "foundation/wide_text.h"

namespace {

constexpr int kMaxNameCounter = 9999;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The full `\\?\` path, so a name Windows reserves (COM1, nul.txt) or one with a trailing dot
// is the file of that name. Empty when the path cannot be one: the call then fails.
std::wstring Native(const std::string& path) {
  std::wstring native;
  (void)FilePathFromUtf8(path, &native);
  return native;
}

bool IsNameTaken(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Moves `from` to the first free time-stamped name in the error folder, never replacing a
// file there: 0 or the system error.
DWORD RenameToFreeName(const std::string& from, const std::string& error_folder,
                       std::string_view name, const std::tm& local_time) {
  const std::wstring source = Native(from);
  for (int counter = 0; counter <= kMaxNameCounter; ++counter) {
    const std::string target =
        PathInFolder(error_folder, ErrorFolderName(local_time, name, counter));
    if (MoveFileExW(source.c_str(), Native(target).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if (!IsNameTaken(error)) return error;
  }
  return ERROR_ALREADY_EXISTS;
}

}  // namespace

LockedTableFile::~LockedTableFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

ResultCode LockedTableFile::Open(const std::string& path, const std::function<void()>& wait) {
  std::wstring native;
  if (ResultCode rc = FilePathFromUtf8(path, &native); rc != kSuccess) return rc;
  for (int retries = 0;; ++retries) {
    // No sharing: a producer that still has the file open makes this a sharing violation.
    HANDLE file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      // Only a file on a disk is a table file.
      if (GetFileType(file) != FILE_TYPE_DISK) return os_error::kInvalidArgument;
      return kSuccess;
    }
    ResultCode code = LastOsError();
    if (!IsSharingViolation(code) || retries == kSharingRetries) return code;
    wait();
  }
}

std::optional<FileIdentity> LockedTableFile::Identity() const {
  if (handle_ == -1) return std::nullopt;
  return IdentityOf(AsHandle(handle_));
}

ResultCode LockedTableFile::ReadAll(FileText& text) const {
  LARGE_INTEGER file_size;
  if (!GetFileSizeEx(AsHandle(handle_), &file_size)) return LastOsError();
  const std::size_t size = static_cast<std::size_t>(file_size.QuadPart);
  // Left uninitialised: the read fills it.
  text.bytes.reset(new (std::nothrow) char[size + 1]);
  if (!text.bytes) return dbfeeder::kNoMemoryForFile;
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
    const std::size_t left = size - done;
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), text.bytes.get() + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastOsError();
    }
    if (got == 0) break;  // shrank since the size was taken
    done += got;
  }
  text.size = done;
  return kSuccess;
}

void LockedTableFile::ReleaseForClaim() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

bool IsSharingViolation(ResultCode code) { return code == OsError(ERROR_SHARING_VIOLATION); }

ClaimedTableFile::ClaimedTableFile(const std::string& folder, const std::string& name,
                                   FileIdentity read)
    : path_(PathInFolder(folder, name)),
      claimed_path_(PathInFolder(folder, std::string(kClaimName))),
      name_(name) {
  if (!MoveFileExW(Native(path_).c_str(), Native(claimed_path_).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    return;
  }
  held_ = true;
  if (IdentityOfName(Native(claimed_path_)) == read) return;
  PutBack();
}

void ClaimedTableFile::Delete() {
  DeleteFileW(Native(claimed_path_).c_str());
  held_ = false;
}

void ClaimedTableFile::PutBack() {
  held_ = false;
  if (!MoveFileExW(Native(claimed_path_).c_str(), Native(path_).c_str(), 0) &&
      IsNameTaken(GetLastError())) {
    DeleteFileW(Native(claimed_path_).c_str());
  }
}

ResultCode MoveToErrorFolder(const std::string& path, const std::string& error_folder,
                             std::string_view name, const std::tm& local_time) {
  DWORD error = RenameToFreeName(path, error_folder, name, local_time);
  if (error != ERROR_NOT_SAME_DEVICE)
    return error == 0 ? kSuccess : OsError(static_cast<int>(error));
  // Another drive: the file is copied whole to a temporary name there first (made afresh, as
  // others may write in that folder), so a time-stamped name never holds part of a file, and
  // a copy that fails (a full disk) leaves nothing behind.
  const std::string copy = PathInFolder(error_folder, std::string(1, '~').append(name));
  const std::wstring native_copy = Native(copy);
  DeleteFileW(native_copy.c_str());
  if (!CopyFileW(Native(path).c_str(), native_copy.c_str(), TRUE)) {
    const ResultCode code = LastOsError();
    DeleteFileW(native_copy.c_str());
    return code;
  }
  error = RenameToFreeName(copy, error_folder, name, local_time);
  if (error != 0) {
    DeleteFileW(native_copy.c_str());
    return OsError(static_cast<int>(error));
  }
  DeleteFileW(Native(path).c_str());
  return kSuccess;
}
