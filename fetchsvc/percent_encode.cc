/*
 * Both public functions run the same byte-by-byte encoder and differ only in the predicate that
 * decides which bytes are copied unchanged.
 */
#include "fetchsvc/percent_encode.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool NameByteStaysAsIs(unsigned char c) {
  constexpr std::string_view kMarks = "-._~[]";
  return IsLetterOrDigit(c) || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

template <typename StaysAsIs>
std::string Encode(std::string_view text, StaysAsIs stays_as_is) {
  std::string encoded;
  // Three characters for one byte is the worst case, so the appends never reallocate.
  encoded.reserve(text.size() * 3);
  for (char ch : text) {
    // A signed char would turn the byte E9 into a negative table index; unsigned, it gives indexes
    // 14 and 9.
    auto c = static_cast<unsigned char>(ch);
    if (stays_as_is(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 0x0F];
    }
  }
  return encoded;
}
}  // namespace

std::string PercentEncode(std::string_view value) { return Encode(value, IsLetterOrDigit); }

std::string PercentEncodeName(std::string_view name) { return Encode(name, NameByteStaysAsIs); }
