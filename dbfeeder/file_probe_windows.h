// Asking a file for its type or identity by name, without opening it for reading or writing,
// so a producer's exclusive hold does not stand in the way.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "dbfeeder/table_file_access.h"

/// The file `path` (a full wide path) names, opened for neither reading nor writing; closed
/// when it goes. Not open when the name stands for no file the system lets us ask.
class ProbedFile {
 public:
  explicit ProbedFile(const std::wstring& path, DWORD flags = FILE_ATTRIBUTE_NORMAL);
  ~ProbedFile();
  ProbedFile(const ProbedFile&) = delete;
  ProbedFile& operator=(const ProbedFile&) = delete;

  [[nodiscard]] bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

/// Which file an open handle stands for; none when the system will not say.
[[nodiscard]] std::optional<FileIdentity> IdentityOf(HANDLE file);

/// Which file `path` (a full wide path) stands for; none when it cannot be asked.
[[nodiscard]] std::optional<FileIdentity> IdentityOfName(const std::wstring& path);
