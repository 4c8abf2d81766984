// A barcode's module matrix as zint encodes it, shared by every drawing backend.
#pragma once

#include <zint.h>

#include <memory>
#include <string>

#include "labelsvc/labels/barcode_types.h"
#include "labelsvc/labels/label_model.h"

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

/// The symbol of a barcode object; null when its type is unknown or its symbology cannot
/// carry its data (such a barcode draws nothing).
[[nodiscard]] Symbol EncodeBarcode(const BarcodeObject& barcode);

/// The height of the bars and their text line, in twips: the object's box across the bars
/// (a turned object's width), or kBarcodeDefaultHeightTwips where the box gives none.
[[nodiscard]] double BarcodeHeightTwips(const LabelObject& object);

/// True when the human-readable line is drawn: it is asked for above or below, the symbol
/// has a text, and the bars keep more than the text band's height.
[[nodiscard]] bool DrawsBarcodeText(const BarcodeObject& barcode, const zint_symbol& symbol,
                                    double height_twips);

/// How the rows share the bar height: in proportion to zint's row heights (stacked and
/// 4-state symbols have several rows), equally when the symbol gives none. Row r takes
/// `share(r) / total()` of it.
class RowShares {
 public:
  explicit RowShares(const zint_symbol& symbol);
  [[nodiscard]] double total() const { return total_; }
  [[nodiscard]] double share(int row) const;

 private:
  const zint_symbol& symbol_;
  double total_ = 0;
  bool equal_ = false;
};

}  // namespace labels
