#include "labelsvc/labels/barcode_symbol.h"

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
  if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) return nullptr;
  return symbol;
}

}  // namespace labels
