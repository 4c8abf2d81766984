// Reads the attributes of one template element with its defaults and checks, keeping the
// element's deferred error: the first failed check wins, the element is still finished,
// and the caller stops the walk after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/result_code.h"
#include "labelsvc/printer_units.h"

/// Field limits of an element (characters).
inline constexpr std::size_t kIdCapacity = 255;
inline constexpr std::size_t kBarcodeTypeCapacity = 63;
inline constexpr std::size_t kFontCapacity = 63;
inline constexpr std::size_t kOptionTextCapacity = 127;

class ElementReader {
 public:
  /// `element` and `units` must outlive the reader.
  ElementReader(std::string_view element, const UnitContext& units)
      : element_(element), units_(units) {}

  /// The value, or nullopt when absent. A value without its closing quote or longer than
  /// `capacity` fails with 209 (a cut value would print a wrong label).
  std::optional<std::string_view> Text(std::string_view name, std::size_t capacity);
  /// As Text, the value running to a double quote followed by a blank (standartBar).
  std::optional<std::string_view> QuoteBlankText(std::string_view name, std::size_t capacity);
  /// A length in printer units, `fallback` (already in printer units) when absent. A
  /// negative or oversized length fails with 209.
  std::uint32_t Length(std::string_view name, std::uint32_t fallback, std::string_view extra = {});
  /// A length as above for a value already found (2D options).
  std::uint32_t LengthOf(std::string_view value);
  /// A non-negative decimal integer, `fallback` when absent; negative or oversized is 209.
  std::uint32_t Count(std::string_view name, std::uint32_t fallback);
  /// Orientation 0, 90, 180, 270 as '0'..'3'; absent is '0'; any other angle fails with
  /// 206 and reads '0'. `present` (optional) tells whether a valid angle was given.
  char Orientation(bool* present = nullptr);
  /// The first character of a value ('\0' for an empty one), nullopt when absent.
  std::optional<char> FirstChar(std::string_view name);

  /// Records a failure unless one is recorded already.
  void Fail(ResultCode code) {
    if (error_ == kSuccess) error_ = code;
  }
  [[nodiscard]] ResultCode error() const { return error_; }

 private:
  std::string_view element_;
  const UnitContext& units_;
  ResultCode error_ = kSuccess;
};
