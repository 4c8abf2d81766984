#include "dbfeeder/table_file_access.h"

#include <cstdio>

std::string ErrorFolderName(const std::tm& t, std::string_view name, int counter) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u_%02u%02u%02u",
                static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec));
  std::string result = stamp;
  if (counter > 0) {
    result += '-';
    result += std::to_string(counter);
  }
  result += '_';
  result += name;
  return result;
}

ClaimedTableFile::~ClaimedTableFile() {
  if (held_) PutBack();
}

ResultCode ClaimedTableFile::MoveToErrorFolder(const std::string& error_folder,
                                               const std::tm& local_time) {
  ResultCode code = ::MoveToErrorFolder(claimed_path_, error_folder, name_, local_time);
  if (code == kSuccess) held_ = false;
  return code;
}
