/*
 * Encodes barcode data through zint and settles the bar height, text line and row shares, so that
 * the painters agree on them. A painter first gets the symbol, gives up if it is null, and then
 * passes it to the other helpers.
 */
#include "labelsvc/labels/barcode_symbol.h"

#include <algorithm>

namespace labels {

Symbol EncodeSymbol(const BarcodeType& type, const std::string& text) {
  Symbol symbol(ZBarcode_Create());
  if (!symbol) return nullptr;
  symbol->symbology = type.zint_symbology;
  symbol->option_2 = type.zint_option_2;
  symbol->input_mode = DATA_MODE;
  const int result =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  // Codes below ZINT_ERROR are warnings that still leave a usable symbol. The size test spares
  // callers a division by an empty matrix.
  if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) return nullptr;
  return symbol;
}

Symbol EncodeBarcode(const BarcodeObject& barcode) {
  const BarcodeType* type = FindBarcodeType(barcode.type);
  return type != nullptr ? EncodeSymbol(*type, barcode.text) : nullptr;
}

double BarcodeHeightTwips(const LabelObject& object) {
  const LabelsRect& p = object.position;
  const bool turned = object.angle == 90 || object.angle == 270;
  const double height = turned ? p.width : p.height;
  return height <= 0 || height >= kUnboundedTwips ? kBarcodeDefaultHeightTwips : height;
}

bool DrawsBarcodeText(const BarcodeObject& barcode, const zint_symbol& symbol,
                      double height_twips) {
  return (barcode.text_position == kBarcodeTextAbove ||
          barcode.text_position == kBarcodeTextBelow) &&
         symbol.text[0] != '\0' && height_twips > 2 * kBarcodeTextBandTwips;
}

// Keeps a reference, so the symbol must outlive this object. Row heights of 3, 2 and 3 give shares
// of 3/8, 2/8 and 3/8; if none is positive, three rows get 1/3 each.
RowShares::RowShares(const zint_symbol& symbol) : symbol_(symbol) {
  for (int row = 0; row < symbol.rows; ++row) total_ += std::max(0.0f, symbol.row_height[row]);
  equal_ = total_ <= 0;
  if (equal_) total_ = symbol.rows;
}

double RowShares::share(int row) const {
  return equal_ ? 1.0 : std::max(0.0f, symbol_.row_height[row]);
}

}  // namespace labels
