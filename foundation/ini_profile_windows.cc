// Profile strings through the system's own INI reader and writer.
#include <windows.h>
// The interface's functions share names with these macros.
#undef GetProfileString
#undef WriteProfileString

#include <vector>

#include "foundation/ini_profile.h"

namespace {

constexpr DWORD kFirstValueSize = 4096;
constexpr DWORD kLargestValueSize = 1u << 20;

// The system looks for a bare or relative name in the Windows folder; the services mean
// their current folder.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return std::string(full, length);
}

}  // namespace

std::string GetProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& fallback) {
  const std::string file = FullPath(path);
  for (DWORD size = kFirstValueSize; size <= kLargestValueSize; size *= 4) {
    std::vector<char> value(size);
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(),
                                                  value.data(), size, file.c_str());
    // A value that filled the buffer may have been cut: ask again with more room.
    if (length + 1 < size) return std::string(value.data(), length);
  }
  return fallback;
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                    FullPath(path).c_str()) != 0;
}
