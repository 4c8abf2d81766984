/*
 * Converts both UTF-8 paths to wide text before asking the system for the move, so a path that
 * fails to convert returns its error with neither file touched.
 */
#include <windows.h>

#include "foundation/file_move.h"
#include "foundation/wide_text.h"

ResultCode MoveFileReplacing(const std::string& from, const std::string& to) {
  std::wstring source;
  std::wstring target;
  if (ResultCode rc = FilePathFromUtf8(from, &source); rc != kSuccess) return rc;
  if (ResultCode rc = FilePathFromUtf8(to, &target); rc != kSuccess) return rc;
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? kSuccess
             : LastOsError();
}
