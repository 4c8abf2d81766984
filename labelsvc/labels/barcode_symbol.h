// A barcode's module matrix as zint encodes it, shared by every drawing backend.
#pragma once

#include <zint.h>

#include <memory>
#include <string>

#include "labelsvc/labels/barcode_types.h"

namespace labels {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

/// The symbol of `text` in `type`; null when the symbology cannot carry the data.
Symbol EncodeSymbol(const BarcodeType& type, const std::string& text);

inline bool ModuleIsSet(const zint_symbol& symbol, int row, int column) {
  return (symbol.encoded_data[row][column / 8] >> (column % 8)) & 1;
}

/// Narrow bar = 14 + 7 x step twips.
inline double ModuleWidthTwips(uint32_t bar_width_step) { return 14.0 + 7.0 * bar_width_step; }

inline constexpr double kBarcodeTextBandTwips = 210;  // room the service adds (3.7 mm)
inline constexpr double kBarcodeTextPoints = 7;
inline constexpr double kBarcodeDefaultHeightTwips = 720;
inline constexpr int kBarcodeTextAbove = 1;
inline constexpr int kBarcodeTextBelow = 2;

}  // namespace labels
