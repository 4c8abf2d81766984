#include "fetchsvc/percent_encode.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool StaysAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string PercentEncode(std::string_view value) {
  std::string encoded;
  encoded.reserve(value.size() * 3);
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if (StaysAsIs(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 0x0F];
    }
  }
  return encoded;
}
