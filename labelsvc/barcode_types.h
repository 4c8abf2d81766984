// The barcode type table: a template's type name to the EPL2 selector or the DYMO type.
#pragma once

#include <span>
#include <string_view>

#include "labelsvc/printer_units.h"

struct BarcodeType {
  std::string_view name;         // the template's "code" value, compared exactly
  std::string_view description;  // for readers; not printed
  std::string_view epl2;         // EPL2 selector
  std::string_view dymo;         // DYMO type number as text; empty where DYMO has none
};

/// Selector written for a type name that matches no row.
inline constexpr std::string_view kUnknownBarcodeSelector = "---";

/// All 42 rows, in table order.
[[nodiscard]] std::span<const BarcodeType> BarcodeTypes();

/// BarcodeSelector: the EPL2 selector (or, in DYMO mode, the DYMO type number) of the first
/// row named `name`; "---" when no row is.
[[nodiscard]] std::string_view BarcodeSelector(std::string_view name, OutputMode mode);

/// A type name starting with "2D" is a two-dimensional symbology.
[[nodiscard]] inline bool Is2DBarcode(std::string_view name) { return name.starts_with("2D"); }
