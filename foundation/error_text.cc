/*
 * Builds an error text in steps: a hexadecimal prefix, one message chosen by the code's range and
 * the service's table, then a cut to the length limit. Codes above the system base skip the table
 * and its callback altogether.
 */
#include "foundation/error_text.h"

#include <cstdio>

#include "foundation/os_errors.h"

namespace {
constexpr const char* kUnknownError = "Unknown error";

const char* TableText(ResultCode code, const ServiceErrorTable& table) {
  for (const ErrorEntry& e : table.entries) {
    if (e.code == code) return e.text;
  }
  return kUnknownError;
}
}  // namespace

std::string ErrorPrefix(ResultCode code) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Error: 0x%05lX ", static_cast<unsigned long>(code));
  return prefix;
}

std::string formatErrorText(ResultCode code, const ServiceErrorTable& table, std::size_t max_len) {
  std::string text = ErrorPrefix(code);
  // The comparison is strict: 0x10000 itself goes on to the table, while 0x10002 is masked to
  // error number 2.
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
