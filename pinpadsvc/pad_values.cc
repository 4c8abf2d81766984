/*
 * Converts decimal text to 32-bit numbers and lays out the PIN result for replies. Both
 * conversions share one scan, which yields a wrapped value and a range flag: DecimalU32 ignores
 * the flag, ParseAmount refuses on it.
 */
#include "pinpadsvc/pad_values.h"

#include <limits>

namespace pad {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Decimal {
  bool negative = false;
  std::uint32_t wrapped = 0;  // magnitude modulo 2^32
  bool beyond_int32 = false;  // magnitude above the largest 32-bit integer
};

Decimal ScanDecimal(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    d.wrapped = d.wrapped * 10 + digit;
    // Stops growing once above 2147483647, so no length of text can overflow the 64 bits.
    if (magnitude <= std::numeric_limits<std::int32_t>::max()) magnitude = magnitude * 10 + digit;
  }
  d.beyond_int32 = magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return d;
}

}  // namespace

std::uint32_t DecimalU32(std::string_view text) {
  Decimal d = ScanDecimal(text);
  // Negation modulo 2^32: "-1" gives 4294967295.
  return d.negative ? 0u - d.wrapped : d.wrapped;
}

std::optional<std::uint32_t> ParseAmount(std::string_view text) {
  Decimal d = ScanDecimal(text);
  // "-0" passes as 0. The range flag also stops "-4294967296", whose wrapped value is 0.
  if (d.beyond_int32 || (d.negative && d.wrapped != 0)) return std::nullopt;
  return d.wrapped;
}

std::string PinText(std::string_view pin_result) {
  if (pin_result.size() <= kPinBlockLength) return std::string(pin_result);
  // For 20 characters split is 4: characters 4 to 19 come first, then 0 to 3.
  std::size_t split = pin_result.size() - kPinBlockLength;
  std::string text(pin_result.substr(split));
  text += ' ';
  text += pin_result.substr(0, split);
  return text;
}

}  // namespace pad
