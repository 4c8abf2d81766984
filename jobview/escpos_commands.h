// ESC/POS command bytes the receipt reader understands, beyond those the receipt service
// writes (periphsvc/escpos_format.h).
#pragma once

#include <cstdint>

namespace jobview::escpos_in {
inline constexpr char kHt = 0x09;
inline constexpr char kLf = 0x0A;
inline constexpr char kFf = 0x0C;
inline constexpr char kCr = 0x0D;
inline constexpr char kDle = 0x10;
inline constexpr char kCan = 0x18;
inline constexpr char kEsc = 0x1B;
inline constexpr char kFs = 0x1C;
inline constexpr char kGs = 0x1D;

// Character cells of font A and font B at 203 dpi.
inline constexpr int kFontAWidth = 12, kFontAHeight = 24;
inline constexpr int kFontBWidth = 9, kFontBHeight = 17;
inline constexpr int kDefaultLineSpacing = 30;
inline constexpr int kTabColumns = 8;
inline constexpr int kDefaultBarHeight = 162;
inline constexpr int kDefaultModuleWidth = 3;

// GS ( k symbol kinds (cn) and functions (fn).
inline constexpr std::uint8_t kSymbolPdf417 = 48;
inline constexpr std::uint8_t kSymbolQr = 49;
inline constexpr std::uint8_t kSymbolMaxiCode = 50;
inline constexpr std::uint8_t kFnSize = 67;       // module size / width
inline constexpr std::uint8_t kFnRowHeight = 68;  // PDF417 row height
inline constexpr std::uint8_t kFnColumns = 65;    // PDF417 columns; QR model
inline constexpr std::uint8_t kFnErrorLevel = 69;
inline constexpr std::uint8_t kFnStore = 80;
inline constexpr std::uint8_t kFnPrint = 81;
}  // namespace jobview::escpos_in
