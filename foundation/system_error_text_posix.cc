#include <string.h>

#include "foundation/error_text.h"

namespace {
constexpr std::size_t kMaxSystemText = 2000;
}  // namespace

std::string SystemErrorText(int err) {
  char buf[512];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  std::string s(text ? text : "");
  if (s.size() > kMaxSystemText) s.resize(kMaxSystemText);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
