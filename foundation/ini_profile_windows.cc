// Profile strings through the system's own INI reader and writer.
#include <windows.h>
// The interface's functions share names with these macros.
#undef GetProfileString
#undef WriteProfileString

#include <string>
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

// `text` in the ANSI code page, as the ANSI calls would take it, in UTF-16.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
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
  // The wide call: the ANSI one converts through a counted string of at most 32767
  // characters, and wine's fails on a longer value (an overlong request traced) by reading
  // through a null buffer.
  return WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                    Wide(FullPath(path)).c_str()) != 0;
}
