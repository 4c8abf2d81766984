// The DYMO barcode type numbers the renderer draws, and the zint symbology of each.
#pragma once

#include <cstdint>

namespace labels {

struct BarcodeType {
  uint32_t dymo_number;
  const char* name;
  int zint_symbology;
  int zint_option_2;  // symbology option (Code 39: 1 adds the mod-43 check character)
};

/// The row for a DYMO type number, or nullptr when the renderer does not draw that number.
const BarcodeType* FindBarcodeType(uint32_t dymo_number);

/// All rows, for tests and the README's list.
const BarcodeType* BarcodeTypesBegin();
const BarcodeType* BarcodeTypesEnd();

}  // namespace labels
