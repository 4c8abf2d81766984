#include "dbfeeder/table_file_access.h"

#include <cstdio>

namespace {

// The longest file name both platforms take (bytes on Linux, UTF-16 units on Windows, which
// a UTF-8 text never has more of than bytes).
constexpr std::size_t kMaxFileName = 255;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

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
  // A long name loses its end rather than stay in the table folder, failing every second.
  if (result.size() + name.size() > kMaxFileName) {
    std::size_t keep = kMaxFileName - result.size();
    while (keep > 0 && IsContinuationByte(name[keep])) --keep;
    name = name.substr(0, keep);
  }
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
