// Profile strings through the system's own INI reader and writer.
#include <windows.h>
// The interface's functions share names with these macros.
#undef GetProfileString
#undef WriteProfileString

#include <string>
#include <vector>

#include "foundation/ini_profile.h"
#include "foundation/wide_text.h"

namespace {

constexpr DWORD kFirstValueSize = 4096;
constexpr DWORD kLargestValueSize = 1u << 20;

// UTF-16 of a UTF-8 text; bytes that are not UTF-8 give an empty text, which no profile
// call takes for a file, section or key of another name.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  (void)WideFromUtf8(text, &wide);
  return wide;
}

// A value's bytes as the ANSI calls would take them: a trace keeps every byte of a request,
// UTF-8 or not, as the ANSI code page writes it back.
std::wstring AnsiWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

// The system looks for a bare or relative name in the Windows folder; the services mean
// their current folder.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  return full;
}

}  // namespace

std::string GetProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& fallback) {
  const std::wstring file = FullPath(path);
  const std::wstring wide_section = Wide(section);
  const std::wstring wide_key = Wide(key);
  const std::wstring wide_fallback = Wide(fallback);
  for (DWORD size = kFirstValueSize; size <= kLargestValueSize; size *= 4) {
    std::vector<wchar_t> value(size);
    const DWORD length =
        GetPrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), wide_fallback.c_str(),
                                 value.data(), size, file.c_str());
    // A value that filled the buffer may have been cut: ask again with more room.
    if (length + 1 < size) return Utf8FromWide(std::wstring_view(value.data(), length));
  }
  return fallback;
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  // The wide call: the ANSI one converts through a counted string of at most 32767
  // characters, and wine's fails on a longer value (an overlong request traced) by reading
  // through a null buffer.
  return WritePrivateProfileStringW(AnsiWide(section).c_str(), AnsiWide(key).c_str(),
                                    AnsiWide(value).c_str(), FullPath(path).c_str()) != 0;
}
