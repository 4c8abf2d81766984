// Reads the attributes of one template element with its defaults and checks, keeping the
// element's deferred error: the first failed check wins, the element is still finished,
// and the caller stops the walk after it. Each element kind is read once, here, into the
// record that both the EPL2 renderer and the DYMO output take.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/result_code.h"
#include "labelsvc/printer_units.h"
#include "labelsvc/template_walker.h"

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
  /// The output the lengths are converted for.
  [[nodiscard]] OutputMode mode() const { return units_.mode; }

 private:
  std::optional<std::string_view> CheckedText(const Attribute& attribute, std::size_t capacity);

  std::string_view element_;
  const UnitContext& units_;
  ResultCode error_ = kSuccess;
};

/// The head of text, barcode and pic elements; lengths in printer units.
struct PlacedElement {
  std::string_view id;  // the substitution name of the printed data or picture path
  std::uint32_t x = 0, y = 0;
};

struct TextElement : PlacedElement {
  std::string_view font;
  char orientation = '0';  // '0'..'3'
  std::uint32_t scale_x = 1, scale_y = 1;
  char inverse = 'N';  // N or R
};

/// A barcode element, linear or 2D (the 2D options are the EPL2 renderer's own reading).
struct BarcodeElement : PlacedElement {
  std::string_view type;  // the barcode type name
  char orientation = '0';
  std::uint32_t narrow = 0, wide = 0, height = 0;  // height includes the human-readable room
  char human_readable = 'B';                       // N, B or A
};

/// A rect or line element.
struct StrokeElement {
  std::uint32_t start_x = 0, start_y = 0, thickness = 0, end_x = 0, end_y = 0;
};

/// A pic element: the picture path is the substitution of `id`.
struct PictureElement : PlacedElement {};

// Each reads its attributes in template-table order, so the first failure recorded in
// `reader` is the one the element answers with. Elements that need an id give nullopt
// without one (they are skipped, nothing read, no error).
[[nodiscard]] std::optional<TextElement> ReadTextElement(ElementReader& reader);
/// In DYMO mode `wide` is neither read nor checked (the library sizes bars from narrow
/// alone) and stays 0.
[[nodiscard]] std::optional<BarcodeElement> ReadBarcodeElement(ElementReader& reader);
[[nodiscard]] StrokeElement ReadStrokeElement(ElementReader& reader);
[[nodiscard]] std::optional<PictureElement> ReadPictureElement(ElementReader& reader);
