// The system's message table, as the services' error texts quote it.
#include <windows.h>

#include "foundation/error_text.h"

namespace {
constexpr DWORD kMaxSystemText = 2000;
}  // namespace

std::string SystemErrorText(int err) {
  char buf[kMaxSystemText + 1];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(err), 0, buf, sizeof buf, nullptr);
  std::string s(buf, length);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
