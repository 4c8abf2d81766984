// ESC/POS command bytes of receipt printers and the customer display commands.
#pragma once

#include <cstdint>
#include <string_view>

namespace escpos {
inline constexpr char kEsc = 0x1B;
inline constexpr char kGs = 0x1D;
inline constexpr std::string_view kLineEnd = "\r\n";

// ESC ! n: print mode bits.
inline constexpr std::uint8_t kModeBold = 0x08;
inline constexpr std::uint8_t kModeDoubleHeight = 0x10;
inline constexpr std::uint8_t kModeDoubleWidth = 0x20;
inline constexpr char kSelectPrintMode = '!';
inline constexpr char kSelectAlignment = 'a';   // ESC a n (0 left, 1 centre, 2 right)
inline constexpr char kSelectCodeTable = 't';   // ESC t n
inline constexpr char kPrintAndFeedDots = 'J';  // ESC J n
inline constexpr char kDrawerPulse = 'p';       // ESC p m t1 t2

// GS v 0 m xL xH yL yH: raster image; mode 0x30 is normal size.
inline constexpr std::string_view kRasterImage = "\x1D\x76\x30\x30";
inline constexpr std::size_t kImageHeaderSize = 11;  // ESC a n + GS v 0 m + xL xH yL yH

// 1D barcodes.
inline constexpr char kModuleWidth = 'w';  // GS w n
inline constexpr char kBarHeight = 'h';    // GS h n
inline constexpr char kHriFont = 'f';      // GS f n
inline constexpr char kHriFontA = 0x30;
inline constexpr char kHriPosition = 'H';  // GS H n
inline constexpr char kBarcode = 'k';      // GS k m n d1..dn
inline constexpr std::string_view kCode128SetB = "{B";
inline constexpr std::size_t kLargestBarcodeData = 255;  // n is one byte: code set included
inline constexpr std::uint8_t kLargestModuleWidth = 5;
inline constexpr std::uint8_t kDefaultModuleWidth = 4;

// 2D symbols: GS ( k pL pH cn fn parameters.
inline constexpr std::string_view kSymbolCommand = "\x1D\x28\x6B";
inline constexpr char kFnModuleSize = 0x43;
inline constexpr char kFnErrorCorrection = 0x41;
inline constexpr char kErrorCorrectionParam = 0x34;
inline constexpr char kFnStoreData = 0x50;
inline constexpr char kFnPrintSymbol = 0x51;
inline constexpr char kFnParam0 = 0x30;
inline constexpr std::string_view kGs1Prefix = "H149";

// Paper cut: four line ends, then GS V 1 (partial cut).
inline constexpr std::string_view kCutPaper = "\r\n\r\n\r\n\r\n\x1D\x56\x31";

// Drawer pulse: ESC p m t1 t2 with m = 0x30 (pin 2) or 0x31 (pin 5), on 74 ms, off 510 ms.
inline constexpr char kDrawerPin2 = 0x30;
inline constexpr char kDrawerPin5 = 0x31;
inline constexpr char kPulseOn = 0x25;
inline constexpr char kPulseOff = static_cast<char>(0xFF);
}  // namespace escpos

namespace display_format {
// US $ x y: cursor to column x (1..20) of row y; FF clears the display.
inline constexpr std::string_view kMoveCursor = "\x1F\x24";
inline constexpr char kClear = 0x0C;
inline constexpr int kColumns = 20;
inline constexpr int kRows = 2;
inline constexpr std::size_t kScrollFrameSize = 4 + kColumns;  // 24 bytes
}  // namespace display_format
