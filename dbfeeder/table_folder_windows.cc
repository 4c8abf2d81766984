#include <windows.h>

#include "dbfeeder/table_folder.h"

namespace {

struct FindCloser {
  HANDLE find;
  ~FindCloser() { FindClose(find); }
};

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// Asked without reading, so a producer's exclusive hold does not stand in the way; none
// (a zero identity) when even that fails, and the import's own open reports why.
FileIdentity IdentityOfName(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

void ForEachPlainFile(const std::string& folder,
                      const std::function<bool(const std::string& name, FileIdentity)>& visit) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FindCloser closer{find};
  do {
    if (found.dwFileAttributes & kNotPlain) continue;
    const std::string name = found.cFileName;
    if (!visit(name, IdentityOfName(folder + "\\" + name))) return;
  } while (FindNextFileA(find, &found));
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}
