#include <windows.h>

#include "dbfeeder/database_path.h"
#include "foundation/os_errors.h"
#include "foundation/wide_text.h"

ResultCode DatabaseFilePath(const std::string& given, std::string* path) {
  std::wstring native;
  if (ResultCode rc = FilePathFromUtf8(given, &native); rc != kSuccess) return rc;
  // Asked without reading or writing; a missing file is made by SQLite.
  HANDLE file =
      CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type != FILE_TYPE_DISK) return os_error::kInvalidArgument;
  }
  *path = Utf8FromWide(native);
  return kSuccess;
}
