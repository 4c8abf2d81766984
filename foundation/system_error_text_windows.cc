// The system's message table, as the services' error texts quote it.
#include <windows.h>

#include "foundation/error_text.h"
#include "foundation/wide_text.h"

namespace {
constexpr DWORD kMaxSystemText = 2000;
}  // namespace

std::string SystemErrorText(int err) {
  // Wide, then UTF-8: a system of another language writes its texts outside ASCII.
  wchar_t buf[kMaxSystemText + 1];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(err), 0, buf, kMaxSystemText + 1, nullptr);
  std::string s = Utf8FromWide(std::wstring_view(buf, length));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
