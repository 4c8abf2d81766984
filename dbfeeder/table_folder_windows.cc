#include <windows.h>

#include "dbfeeder/table_folder.h"
#include "foundation/wide_text.h"

namespace {

struct FindCloser {
  HANDLE find;
  ~FindCloser() { FindClose(find); }
};

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// Asked without reading, so a producer's exclusive hold does not stand in the way; none
// (a zero identity) when even that fails, and the import's own open reports why.
FileIdentity IdentityOfName(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  FileIdentity identity;
  if (GetFileInformationByHandle(file, &info)) {
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  CloseHandle(file);
  return identity;
}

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
    if (!visit(Utf8FromWide(wide_name), IdentityOfName(path + wide_name))) return;
  } while (FindNextFileW(find, &found));
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}
