// Template lengths and numbers: decimal texts read from the start, converted to printer
// units (dots for EPL2, twips for DYMO).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class LabelUnit : char { kInch = 'i', kDot = 'd', kMm = 'm' };
enum class OutputMode : std::uint8_t { kEpl2, kDymo };

/// Resolution assumed for a printer that reports none.
inline constexpr int kDefaultDpi = 203;

struct UnitContext {
  LabelUnit unit = LabelUnit::kDot;
  OutputMode mode = OutputMode::kEpl2;
  int dpi = kDefaultDpi;  // > 0
};

/// "inch", "dot" or "mm"; nullopt for anything else.
[[nodiscard]] std::optional<LabelUnit> ParseLabelUnit(std::string_view text);

/// The decimal number at the start of `text`: blanks, a sign, digits, a fraction. A text
/// without digits reads 0. No exponents, no hexadecimal.
[[nodiscard]] double ParseDecimal(std::string_view text);

/// The integer at the start of `text` (blanks, a sign, digits; none reads 0). Values too
/// large for 64 bits saturate.
[[nodiscard]] std::int64_t ParseInteger(std::string_view text);

/// ToPrinterUnits: `value` (and, in DYMO mode only, `extra` millimetres) in printer units,
/// truncated toward zero. nullopt when the length is negative or does not fit 32 bits:
/// such a length would print a wrong label.
[[nodiscard]] std::optional<std::uint32_t> ToPrinterUnits(std::string_view value,
                                                          std::string_view extra,
                                                          const UnitContext& context);
