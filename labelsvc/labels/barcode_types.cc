#include "labelsvc/labels/barcode_types.h"

#include <zint.h>

#include <iterator>

namespace labels {
namespace {

// zint 2.11 cannot force a Code 128 subset A or C; its automatic choice yields the same
// decoded data (subset C for digit pairs, A for control characters), so both use it.
constexpr BarcodeType kTypes[] = {
    {0, "Code 39", BARCODE_CODE39, 0},
    {1, "Code 39 with check digit", BARCODE_CODE39, 1},
    {2, "Code 128 auto", BARCODE_CODE128, 0},
    {3, "Code 128 A", BARCODE_CODE128, 0},
    {4, "Code 128 B", BARCODE_CODE128B, 0},
    {5, "Code 128 C", BARCODE_CODE128, 0},
    {7, "UPC-A", BARCODE_UPCA, 0},
    {8, "UPC-E", BARCODE_UPCE, 0},
    {9, "EAN-8", BARCODE_EANX, 0},
    {10, "EAN-13", BARCODE_EANX, 0},
    {11, "Codabar", BARCODE_CODABAR, 0},
    {12, "POSTNET", BARCODE_POSTNET, 0},
    {18, "Japanese Post", BARCODE_JAPANPOST, 0},
    {19, "PLANET", BARCODE_PLANET, 0},
};

}  // namespace

const BarcodeType* FindBarcodeType(uint32_t dymo_number) {
  for (const BarcodeType& type : kTypes) {
    if (type.dymo_number == dymo_number) return &type;
  }
  return nullptr;
}

const BarcodeType* BarcodeTypesBegin() { return std::begin(kTypes); }
const BarcodeType* BarcodeTypesEnd() { return std::end(kTypes); }

}  // namespace labels
