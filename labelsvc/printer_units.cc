/*
 * Turns the length texts of a template into whole printer units. ToPrinterUnits parses the text,
 * scales it by unit and output mode, checks the range and only then narrows to 32 bits.
 * ParseDecimal and ParseInteger share the same start, and both stop quietly at the first character
 * they cannot use, so "12abc" reads as 12.
 */
#include "labelsvc/printer_units.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kInchPerMm = 0.03937007874015748;
constexpr double kTwipsPerMm = 56.7;
constexpr double kTwipsPerInch = 1440.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading blanks and reads a sign; returns the index of the first digit.
std::size_t SkipBlanksAndSign(std::string_view text, bool* negative) {
  // The index may also be the end of the text or a character that is no digit; callers test for
  // both before reading.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    *negative = text[i] == '-';
    ++i;
  }
  return i;
}

double Scale(double v, const UnitContext& context) {
  const double dpi = context.dpi;
  // The added 0.5 makes the later truncation round to nearest: 50 mm at 203 dpi is 399.6 dots,
  // becomes 400.1 and ends as 400. EPL2 dots get no 0.5, so 10.7 dots ends as 10. The twips cases
  // below use the resolution only for dots, where it is a divisor and must not be 0.
  if (context.mode == OutputMode::kEpl2) {
    switch (context.unit) {
      case LabelUnit::kMm: return v * kInchPerMm * dpi + 0.5;
      case LabelUnit::kInch: return v * dpi + 0.5;
      case LabelUnit::kDot: return v;
    }
  }
  switch (context.unit) {
    case LabelUnit::kMm: return v * kTwipsPerMm + 0.5;
    case LabelUnit::kInch: return v * kTwipsPerInch + 0.5;
    case LabelUnit::kDot: return v / dpi * kTwipsPerInch + 0.5;
  }
  return v;
}
}  // namespace

std::optional<LabelUnit> ParseLabelUnit(std::string_view text) {
  if (text == "inch") return LabelUnit::kInch;
  if (text == "dot") return LabelUnit::kDot;
  if (text == "mm") return LabelUnit::kMm;
  return std::nullopt;
}

double ParseDecimal(std::string_view text) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, &negative);
  double v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) v = v * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    // `place` is the weight of the next digit: "2.75" adds 7 * 0.1, then 5 * 0.01.
    double place = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, place /= 10) v += (text[i] - '0') * place;
  }
  return negative ? -v : v;
}

std::int64_t ParseInteger(std::string_view text) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, &negative);
  // Below this limit v * 10 + 9 still fits 64 bits, so the step cannot overflow. Once it is
  // reached, further digits are passed over without changing v.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (v < kLimit) v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

std::optional<std::uint32_t> ToPrinterUnits(std::string_view value, std::string_view extra,
                                            const UnitContext& context) {
  double v = ParseDecimal(value);
  if (v < 0) return std::nullopt;
  double units = Scale(v, context);
  if (context.mode == OutputMode::kDymo && !extra.empty()) {
    double e = ParseDecimal(extra);
    if (e < 0) return std::nullopt;
    units += e * kTwipsPerMm + 0.5;
  }
  // The range is checked before the cast because converting a double outside 32 bits is undefined
  // behaviour. A very long run of digits can reach infinity, which is refused here too.
  if (!std::isfinite(units) || units >= 4294967296.0) return std::nullopt;
  return static_cast<std::uint32_t>(units);
}
