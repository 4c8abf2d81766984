#include <windows.h>

#include "foundation/file_move.h"

ResultCode MoveFileReplacing(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? kSuccess
             : LastOsError();
}
