#include <sys/stat.h>

#include "dbfeeder/database_path.h"
#include "foundation/os_errors.h"

ResultCode DatabaseFilePath(const std::string& given, std::string* path) {
  struct stat info {};
  // A missing file is made by SQLite; a folder is refused by SQLite itself.
  if (stat(given.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return os_error::kInvalidArgument;
  }
  *path = given;
  return kSuccess;
}
