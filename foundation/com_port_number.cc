/*
 * Parses a port name in one left-to-right pass: an optional device prefix is dropped, the letters
 * are matched without regard to case, and the decimal digits are accumulated under a cap.
 */
#include <cctype>

#include "foundation/com_ports.h"

namespace {
constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kDevicePrefix = "\\\\.\\";
}  // namespace

std::optional<unsigned> ComPortNumber(std::string_view name) {
  if (name.starts_with(kDevicePrefix)) name.remove_prefix(kDevicePrefix.size());
  // Requires at least one character after the letters, so digits.front() below has something to
  // read.
  if (name.size() <= kComPrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kComPrefix.size(); ++i) {
    if (::toupper(static_cast<unsigned char>(name[i])) != kComPrefix[i]) return std::nullopt;
  }
  std::string_view digits = name.substr(kComPrefix.size());
  if (digits.front() == '0') return std::nullopt;
  unsigned number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so number peaks at 9,999,999 and cannot wrap, however long the
    // name.
    if (number > kMaxComNumber) return std::nullopt;
  }
  return number;
}
