/*
 * Turns the attributes of a 2D barcode element into the list of option strings for its symbol
 * type. Build2DOptions walks the table kRows from top to bottom, Holds drops the rows that do not
 * apply to the type, and OptionFor reads the attribute through the caller's ElementReader and
 * forms the text. Options come out in table order, whatever the order of the attributes in the
 * element. A row that yields no value leaves no gap or placeholder.
 */
#include "labelsvc/barcode_2d_options.h"

#include <array>

namespace {
// Needed because one attribute can mean different options by type: mode becomes "m" in general but
// "i" for 2DQR, and inverse becomes "v" for 2DDataMatrix and "r" for other types.
enum class Condition : std::uint8_t {
  kAny,
  kNotDataMatrix,
  kAztecMesa,
  kDataMatrix,
  kNotQr,
  kNeitherQrNorPdf417,
  kPdf417,
  kQr,
};

enum class Kind : std::uint8_t {
  kPrefixValue,       // text + value
  kPrefixQuoteBlank,  // text + value running to a quote and a blank (standartBar)
  kFlagY,             // text when the value starts with Y
  kSymmetry,          // text when the value starts with e
  kPrefixUnits,       // text + the value in printer units
  kOrientation,       // text + '0'..'3' for 0, 90, 180, 270
};

// An attribute may occur in several rows, so it is no key to the table. The text must not be
// longer than kOptionTextCapacity, because ValueRoom subtracts its length in unsigned arithmetic.
struct OptionRow {
  std::string_view attribute;
  Condition condition;
  Kind kind;
  std::string_view text;
};

// The row order is the output order, so moving a row changes the result. Too many rows for
// kMax2DOptions do not compile, but too few leave blank rows at the end, so the constant must
// change together with the table. Rows marked kAny ignore the type. For 2DAztecMesa a flg starting
// with Y passes two rows and gives both "f" and "c".
constexpr std::array<OptionRow, kMax2DOptions> kRows{{
    {"standartBar", Condition::kAny, Kind::kPrefixQuoteBlank, "d"},
    {"symbolScaling", Condition::kAny, Kind::kPrefixValue, "d"},
    {"symbolLayer", Condition::kAny, Kind::kPrefixValue, "e"},
    {"flg", Condition::kNotDataMatrix, Kind::kFlagY, "f"},
    {"menu", Condition::kAny, Kind::kFlagY, "m"},
    {"inverse", Condition::kNotDataMatrix, Kind::kFlagY, "r"},
    {"flg", Condition::kAztecMesa, Kind::kFlagY, "c"},
    {"barrierWidth", Condition::kAny, Kind::kPrefixValue, "b"},
    {"symmetry", Condition::kAny, Kind::kSymmetry, "se"},
    {"rows", Condition::kAny, Kind::kPrefixValue, "r"},
    {"columns", Condition::kAny, Kind::kPrefixValue, "c"},
    {"minimumSquare", Condition::kAny, Kind::kPrefixValue, "h"},
    {"inverse", Condition::kDataMatrix, Kind::kFlagY, "v"},
    {"mode", Condition::kNotQr, Kind::kPrefixValue, "m"},
    {"errorLevel", Condition::kNeitherQrNorPdf417, Kind::kPrefixValue, "s"},
    {"maxWidth", Condition::kAny, Kind::kPrefixUnits, ""},
    {"maxHeight", Condition::kAny, Kind::kPrefixUnits, ""},
    {"errorLevel", Condition::kPdf417, Kind::kPrefixValue, "s"},
    {"compression", Condition::kAny, Kind::kPrefixValue, "c"},
    {"moduleWidth", Condition::kAny, Kind::kPrefixUnits, "x"},
    {"barHeight", Condition::kAny, Kind::kPrefixUnits, "y"},
    {"maxRow", Condition::kAny, Kind::kPrefixValue, "r"},
    {"maxColumn", Condition::kAny, Kind::kPrefixValue, "l"},
    {"truncated", Condition::kAny, Kind::kFlagY, "t1"},
    {"orientation", Condition::kAny, Kind::kOrientation, "o"},
    {"model", Condition::kAny, Kind::kPrefixValue, "m"},
    {"scaleFactor", Condition::kAny, Kind::kPrefixValue, "s"},
    {"errorLevel", Condition::kQr, Kind::kPrefixValue, "e"},
    {"mode", Condition::kQr, Kind::kPrefixValue, "i"},
    {"appendSymbol", Condition::kAny, Kind::kPrefixValue, "D"},
}};

// Names are compared exactly, including case. A type not named here still passes the negative
// conditions, so its mode gives an "m" option and its errorLevel an "s" option.
bool Holds(Condition condition, std::string_view type) {
  switch (condition) {
    case Condition::kAny: return true;
    case Condition::kNotDataMatrix: return type != "2DDataMatrix";
    case Condition::kAztecMesa: return type == "2DAztecMesa";
    case Condition::kDataMatrix: return type == "2DDataMatrix";
    case Condition::kNotQr: return type != "2DQR";
    case Condition::kNeitherQrNorPdf417: return type != "2DQR" && type != "2DPDF417";
    case Condition::kPdf417: return type == "2DPDF417";
    case Condition::kQr: return type == "2DQR";
  }
  return false;
}

// Room for the value after the row's text within one option.
std::size_t ValueRoom(const OptionRow& row) { return kOptionTextCapacity - row.text.size(); }

// An empty result means that the row adds nothing.
std::optional<std::string> OptionFor(const OptionRow& row, ElementReader& reader) {
  auto with_text = [&](std::string_view tail) { return std::string(row.text) + std::string(tail); };
  switch (row.kind) {
    case Kind::kPrefixValue:
      if (auto value = reader.Text(row.attribute, ValueRoom(row))) return with_text(*value);
      return std::nullopt;
    case Kind::kPrefixQuoteBlank:
      if (auto value = reader.QuoteBlankText(row.attribute, ValueRoom(row))) {
        return with_text(*value);
      }
      return std::nullopt;
    case Kind::kFlagY:
      // Only the first character counts, and case matters: "Yes" works like "Y", while "yes" gives
      // no option.
      if (reader.FirstChar(row.attribute) == 'Y') return std::string(row.text);
      return std::nullopt;
    case Kind::kSymmetry:
      if (reader.FirstChar(row.attribute) == 'e') return std::string(row.text);
      return std::nullopt;
    case Kind::kPrefixUnits:
      if (auto value = reader.Text(row.attribute, ValueRoom(row))) {
        // The room limits the attribute as written, before conversion; the option holds the
        // converted number. For maxWidth and maxHeight the row text is empty, so the option is a
        // bare number and only its place in the list tells the two apart.
        return with_text(std::to_string(reader.LengthOf(*value)));
      }
      return std::nullopt;
    case Kind::kOrientation: {
      bool valid = false;
      char orientation = reader.Orientation(&valid);
      // The view points at a local character, which is fine because with_text copies it into the
      // returned string.
      if (valid) return with_text(std::string_view(&orientation, 1));
      return std::nullopt;
    }
  }
  return std::nullopt;
}
}  // namespace

// For type 2DQR with mode "A", errorLevel "M" and scaleFactor "4", values the reader hands back
// unchanged give "s4", "eM", "iA": the order of the rows, not of the attributes. With no matching
// attribute the list is empty.
std::vector<std::string> Build2DOptions(std::string_view type_name, ElementReader& reader) {
  std::vector<std::string> options;
  for (const OptionRow& row : kRows) {
    if (!Holds(row.condition, type_name)) continue;
    if (std::optional<std::string> option = OptionFor(row, reader)) {
      options.push_back(std::move(*option));
    }
  }
  return options;
}
