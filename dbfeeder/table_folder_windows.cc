#include <windows.h>

#include "dbfeeder/file_probe_windows.h"
#include "dbfeeder/table_folder.h"
#include "foundation/wide_text.h"

namespace {

struct FindCloser {
  HANDLE find;
  ~FindCloser() { FindClose(find); }
};

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

// Listed through the folder's full `\\?\` path and the wide calls, so that every name (in any
// script, reserved for a device, with a trailing dot) is the file's own, reported in UTF-8.
void ForEachPlainFile(const std::string& folder,
                      const std::function<bool(const std::string& name, FileIdentity)>& visit) {
  std::wstring path;
  if (FilePathFromUtf8(folder, &path) != kSuccess) return;
  if (path.back() != L'\\') path += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FindCloser closer{find};
  do {
    if (found.dwFileAttributes & kNotPlain) continue;
    const std::wstring wide_name = found.cFileName;
    // None (a zero identity) when it cannot be asked; the import's own open reports why.
    const FileIdentity identity = IdentityOfName(path + wide_name).value_or(FileIdentity{});
    if (!visit(Utf8FromWide(wide_name), identity)) return;
  } while (FindNextFileW(find, &found));
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}
