#include "labelsvc/barcode_types.h"

#include <array>

namespace {
constexpr std::array<BarcodeType, 42> kTypes{{
    {"Code39", "Code 39 std. or extended", "3", "0"},
    {"Code39-C", "Code 39 with check digit", "3C", "1"},
    {"Code93", "Code 93", "9", ""},
    {"Code128-UCC", "Code 128 UCC Serial Shipping Container Code", "0", ""},
    {"Code128-ABC", "Code 128  auto A, B, C modes", "1", "2"},
    {"Code128-A", "Code 128 mode A", "1A", "3"},
    {"Code128-B", "Code 128 mode B", "1B", "4"},
    {"Code128-C", "Code 128 mode C", "1C", "5"},
    {"Codabar", "Codabar", "K", "11"},
    {"EAN8", "EAN8", "E80", "9"},
    {"EAN8-2", "EAN8 2 digit add-on", "E82", ""},
    {"EAN8-5", "EAN8 5 digit add-on", "E85", ""},
    {"EAN13", "EAN13", "E30", "10"},
    {"EAN13-2", "EAN13 2 digit add-on", "E32", ""},
    {"EAN13-5", "EAN13 5 digit add-on", "E35", ""},
    {"GermanPost", "German Post Code", "2G", ""},
    {"Interleaved25", "Interleaved 2 of 5", "2", ""},
    {"Interleaved25-10", "Interleaved 2 of 5 with mod 10 check digit", "2C", ""},
    {"Interleaved25-humen", "Interleaved 2 of 5 with human readable check digit", "2D", ""},
    {"Postnet", "Postnet 5, 9, 11 & 13 digit", "P", "12"},
    {"Planet", "Planet 11 & 13 digit", "PL", "19"},
    {"JapanesePostnet", "Japanese Postnet", "J", "18"},
    {"UCCEAN128", "UCC/EAN 128*", "1E", ""},
    {"UPCA", "UPC A", "UA0", "7"},
    {"UPCA-2", "UPC A 2 digit add-on", "UA2", ""},
    {"UPCA-5", "UPC A 5 digit add-on", "UA5", ""},
    {"UPCE", "UPC E", "UE0", "8"},
    {"UPCE-2", "UPC E 2 digit add-on", "UE2", ""},
    {"UPCE-5", "UPC E 5 digit add-on", "UE5", ""},
    {"UPCInterleaved25", "UPC Interleaved 2 of 5", "2U", ""},
    {"Plessey", "Plessey (MSI-1) with mod. 10 check  digit", "L", ""},
    {"MSI-3", "MSI-3 with mod. 10 check digit", "M", ""},
    {"RSS14-B", "RSS-14 Basic", "R14", ""},
    {"RSS14-L", "RSS-14 Limited", "RL", ""},
    {"RSS14-S", "RSS-14 Stacked", "RS", ""},
    {"RSS14-T", "RSS-14 Truncated", "RT", ""},
    {"2DAztec", "2D Aztec", "A", ""},
    {"2DAztecMesa", "2D Aztec Mesa", "AZ", ""},
    {"2DDataMatrix", "2D Data Matrix", "D", ""},
    {"2DMaxi", "2D MaxiCode", "M", ""},
    {"2DPDF417", "2D PDF417", "P", ""},
    {"2DQR", "2D QR Code", "Q", ""},
}};
}  // namespace

std::span<const BarcodeType> BarcodeTypes() { return kTypes; }

std::string_view BarcodeSelector(std::string_view name, OutputMode mode) {
  for (const BarcodeType& type : kTypes) {
    if (type.name == name) return mode == OutputMode::kEpl2 ? type.epl2 : type.dymo;
  }
  return kUnknownBarcodeSelector;
}
