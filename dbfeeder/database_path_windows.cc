#include <windows.h>

#include "dbfeeder/database_path.h"
#include "dbfeeder/file_probe_windows.h"
#include "foundation/os_errors.h"
#include "foundation/wide_text.h"

ResultCode DatabaseFilePath(const std::string& given, std::string* path) {
  std::wstring native;
  if (ResultCode rc = FilePathFromUtf8(given, &native); rc != kSuccess) return rc;
  // Asked without reading or writing; a missing file is made by SQLite.
  if (const ProbedFile file(native, FILE_FLAG_BACKUP_SEMANTICS);
      file.is_open() && GetFileType(file.handle()) != FILE_TYPE_DISK) {
    return os_error::kInvalidArgument;
  }
  *path = Utf8FromWide(native);
  return kSuccess;
}
