/*
 * Replaces the target through rename, reporting failure as the system's error.
 */
#include <cstdio>

#include "foundation/file_move.h"

ResultCode MoveFileReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? kSuccess : LastOsError();
}
