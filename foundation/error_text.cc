#include "foundation/error_text.h"

#include <string.h>

#include <cstdio>

namespace {
constexpr std::size_t kMaxSystemText = 2000;
constexpr const char* kUnknownError = "Unknown error";

const char* TableText(ResultCode code, const ServiceErrorTable& table) {
  for (const ErrorEntry& e : table.entries) {
    if (e.code == code) return e.text;
  }
  return kUnknownError;
}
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

std::string formatErrorText(ResultCode code, const ServiceErrorTable& table, std::size_t max_len) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Error: 0x%05lX ", static_cast<unsigned long>(code));
  std::string text = prefix;
  if (code > kOsErrorBase) {
    text += SystemErrorText(static_cast<int>(code & 0xFFFF));
  } else if (auto dynamic = table.dynamic_text ? table.dynamic_text(code) : std::nullopt) {
    text += *dynamic;
  } else {
    text += TableText(code, table);
  }
  if (text.size() > max_len) text.resize(max_len);
  return text;
}
