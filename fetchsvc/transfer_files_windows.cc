// The stream file and its placement with the Windows file calls: DeleteFile, CreateFile,
// WriteFile, CopyFile, MoveFileEx.
#include <windows.h>

#include <algorithm>

#include "fetchsvc/transfer_files.h"
#include "foundation/wide_text.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Every file of a transfer by its full `\\?\` path: the saveAs name is the file's, whatever
// its script, a trailing dot or space, or a name Windows reserves for a device (CON, NUL).
struct NativePaths {
  std::wstring stream_file;
  std::wstring final_file;
  std::wstring temp_file;
};

ResultCode Native(const TransferPaths& paths, NativePaths* native) {
  ResultCode rc = FilePathFromUtf8(paths.stream_file, &native->stream_file);
  if (rc == kSuccess) rc = FilePathFromUtf8(paths.final_file, &native->final_file);
  if (rc == kSuccess) rc = FilePathFromUtf8(paths.temp_file, &native->temp_file);
  return rc;
}

// Where a folder lives: its volume and its file index, so that two names of one folder
// compare equal.
struct FolderIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
};

ResultCode IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  std::wstring native;
  if (ResultCode rc = FilePathFromUtf8(path, &native); rc != kSuccess) return rc;
  HANDLE folder =
      CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return LastOsError();
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(folder, &info);
  const ResultCode rc = ok ? kSuccess : LastOsError();
  CloseHandle(folder);
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return rc;
}

// Copy to a fresh "~" name, then one move onto the final name, so that the final name
// appears only with the whole file.
ResultCode CopyThenMove(const NativePaths& paths) {
  DeleteFileW(paths.temp_file.c_str());  // whatever the name held goes, link or file
  if (!CopyFileW(paths.stream_file.c_str(), paths.temp_file.c_str(), TRUE)) {
    const ResultCode rc = LastOsError();
    DeleteFileW(paths.temp_file.c_str());
    return rc;
  }
  if (!MoveFileExW(paths.temp_file.c_str(), paths.final_file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const ResultCode rc = LastOsError();
    DeleteFileW(paths.temp_file.c_str());
    return rc;
  }
  DeleteFileW(paths.stream_file.c_str());
  return kSuccess;
}

}  // namespace

StreamFile::~StreamFile() { Close(); }

ResultCode StreamFile::Create(const std::string& path) {
  Close();
  std::wstring native;
  if (ResultCode rc = FilePathFromUtf8(path, &native); rc != kSuccess) return rc;
  // Deleted first, then made new: a name planted there is never opened through.
  if (!DeleteFileW(native.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return LastOsError();
  }
  HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastOsError();
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return kSuccess;
}

ResultCode StreamFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data(), want, &written, nullptr)) {
      return LastOsError();
    }
    bytes.remove_prefix(written);
  }
  return kSuccess;
}

void StreamFile::Close() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

ResultCode PlaceFinishedFile(const TransferFolders& folders, const TransferPaths& paths) {
  FolderIdentity stream_dir;
  FolderIdentity save_dir;
  if (ResultCode rc = IdentifyFolder(folders.stream, &stream_dir); rc != kSuccess) return rc;
  if (ResultCode rc = IdentifyFolder(folders.save, &save_dir); rc != kSuccess) return rc;
  NativePaths native;
  if (ResultCode rc = Native(paths, &native); rc != kSuccess) return rc;
  const bool same_volume = stream_dir.volume == save_dir.volume;
  if (same_volume && stream_dir.index_high == save_dir.index_high &&
      stream_dir.index_low == save_dir.index_low) {
    return kSuccess;  // one folder for both: the file is already in place
  }
  if (same_volume) {
    if (MoveFileExW(native.stream_file.c_str(), native.final_file.c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
      return kSuccess;
    }
    // One volume letter can span file systems (a mounted folder; under wine, every host
    // file system behind one drive): then the copy below places it.
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return LastOsError();
  }
  return CopyThenMove(native);
}
