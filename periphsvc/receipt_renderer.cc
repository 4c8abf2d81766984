/*
 * Turns receipt elements (styled text, barcodes, pictures, drawer pulses) into ESC/POS byte
 * strings. Small append helpers add commands to a local string that is returned whole, and no
 * state is kept between calls. A barcode name becomes a one-character code through SymbologyCode;
 * placed in a layout, that code picks the linear or the two-dimensional builder in BarcodeBytes,
 * with BarcodeDataFits to be asked first. Pictures are decoded to a raster by LoadPictureRaster
 * and wrapped in a print header here.
 */
#include "periphsvc/receipt_renderer.h"

#include <array>

#include "periphsvc/escpos_format.h"
#include "periphsvc/text_encoder.h"

namespace {

struct SymbologyName {
  std::string_view name;
  char code;
};

// The kind of code decides the command later: letters go out through GS k, digits through GS ( k.
// Keep the array size equal to the number of rows: a spare element would have an empty name and
// code 0, and SymbologyCode("") would return that 0 instead of nullopt.
constexpr std::array<SymbologyName, 22> kSymbologies{{
    {"UPCA", 'A'},      {"UPCA_S", 'A'},         {"UPCE", 'B'},
    {"UPCE_S", 'B'},    {"JAN13", 'C'},          {"EAN13", 'C'},
    {"EAN13_S", 'C'},   {"JAN8", 'D'},           {"EAN8", 'D'},
    {"EAN8_S", 'D'},    {"Code39", 'E'},         {"TF", 'F'},
    {"ITF", 'F'},       {"Codabar", 'G'},        {"Code93", 'H'},
    {"Code128", 'I'},   {"Code128_Parsed", 'I'}, {"PDF417", '0'},
    {"QRCode", '1'},    {"MAXICODE", '2'},       {"GS1_2D", '3'},
    {"COMPOSITE", '4'},
}};

constexpr char kCode128 = 'I';
constexpr char kGs1DataBar2D = '3';

// The two ranges do not overlap, and 0, the code of a default layout, lies in neither, so
// BarcodeBytes falls through to its empty result.
bool IsLinear(char code) { return code >= 'A' && code <= 'I'; }
bool IsTwoDimensional(char code) { return code >= '0' && code <= '4'; }

void AppendCommand(std::string& out, char prefix, char command, char parameter) {
  out += prefix;
  out += command;
  out += parameter;
}

void AppendAlignment(std::string& out, Alignment alignment) {
  AppendCommand(out, escpos::kEsc, escpos::kSelectAlignment, static_cast<char>(alignment));
}

// Low byte first: 300 (0x012C) goes out as 2C 01. Bits above the sixteenth are dropped, so a value
// must not exceed 65535.
void AppendLe16(std::string& out, std::size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// GS ( k 03 00 cn fn parameter
void AppendSymbolFunction(std::string& out, char cn, char fn, char parameter) {
  out += escpos::kSymbolCommand;
  AppendLe16(out, 3);
  out += cn;
  out += fn;
  out += parameter;
}

// Shared by BarcodeDataFits and LinearBarcode, so the size that is checked is the size that is
// sent. Code 128 data must open with a code set selector, which takes up part of the length.
std::string LinearPayload(std::string_view data, const BarcodeLayout& layout) {
  std::string payload;
  if (layout.symbology == kCode128) payload = escpos::kCode128SetB;
  payload += data;
  return payload;
}

std::string LinearBarcode(std::string_view data, const BarcodeLayout& layout) {
  const std::string payload = LinearPayload(data, layout);
  std::string out;
  AppendAlignment(out, layout.alignment);
  auto module = static_cast<std::uint8_t>(layout.width);
  if (static_cast<std::int8_t>(module) > escpos::kLargestModuleWidth) {
    module = escpos::kDefaultModuleWidth;
  }
  AppendCommand(out, escpos::kGs, escpos::kModuleWidth, static_cast<char>(module));
  AppendCommand(out, escpos::kGs, escpos::kBarHeight, static_cast<char>(layout.height & 0xFF));
  AppendCommand(out, escpos::kGs, escpos::kHriFont, escpos::kHriFontA);
  AppendCommand(out, escpos::kGs, escpos::kHriPosition, static_cast<char>(layout.text_position));
  AppendCommand(out, escpos::kGs, escpos::kBarcode, layout.symbology);
  // Counts the payload, not the caller's data: 11 characters of Code 128 plus the two-byte
  // selector give 0x0D.
  out += static_cast<char>(payload.size() & 0xFF);
  out += payload;
  AppendCommand(out, escpos::kEsc, escpos::kPrintAndFeedDots, 0x01);
  out += escpos::kLineEnd;
  return out;
}

std::string TwoDimensionalSymbol(std::string_view data, const BarcodeLayout& layout) {
  const char cn = layout.symbology;
  const bool gs1 = cn == kGs1DataBar2D;
  std::string out;
  AppendAlignment(out, layout.alignment);
  AppendSymbolFunction(out, cn, escpos::kFnModuleSize, static_cast<char>(layout.width & 0xFF));
  AppendSymbolFunction(out, cn, escpos::kFnErrorCorrection, escpos::kErrorCorrectionParam);
  // Spelled out because AppendSymbolFunction has a fixed length of 3. Here the length covers cn,
  // fn and the parameter plus what is stored: "ABC" gives 6, and "01" behind the four-byte GS1
  // prefix gives 9.
  out += escpos::kSymbolCommand;
  AppendLe16(out, data.size() + 3 + (gs1 ? escpos::kGs1Prefix.size() : 0));
  out += cn;
  out += escpos::kFnStoreData;
  out += escpos::kFnParam0;
  if (gs1) out += escpos::kGs1Prefix;
  out += data;
  // Prints what the store function put in the printer's symbol memory, so it has to follow the
  // size, error correction and data.
  AppendSymbolFunction(out, cn, escpos::kFnPrintSymbol, escpos::kFnParam0);
  AppendCommand(out, escpos::kEsc, escpos::kPrintAndFeedDots, 0x00);
  out += escpos::kLineEnd;
  return out;
}

}  // namespace

std::string TextLineBytes(std::string_view utf8, const TextStyle& style) {
  // ESC ! replaces the whole mode at once, so a bit left clear here switches that style off.
  std::uint8_t mode = 0;
  if (style.bold) mode |= escpos::kModeBold;
  if (style.double_width) mode |= escpos::kModeDoubleWidth;
  if (style.double_height) mode |= escpos::kModeDoubleHeight;
  std::string out;
  AppendCommand(out, escpos::kEsc, escpos::kSelectPrintMode, static_cast<char>(mode));
  AppendAlignment(out, style.alignment);
  out += EncodeText(utf8);
  // Keeps this line's style from carrying over to later output. Alignment is left as set; the
  // text, barcode and image builders each select their own first.
  AppendCommand(out, escpos::kEsc, escpos::kSelectPrintMode, 0x00);
  out += escpos::kLineEnd;
  return out;
}

std::optional<char> SymbologyCode(std::string_view name) {
  // Exact, case-sensitive comparison: "qrcode" does not find "QRCode".
  for (const SymbologyName& s : kSymbologies) {
    if (s.name == name) return s.code;
  }
  return std::nullopt;
}

bool BarcodeDataFits(std::string_view data, const BarcodeLayout& layout) {
  return !IsLinear(layout.symbology) ||
         LinearPayload(data, layout).size() <= escpos::kLargestBarcodeData;
}

std::string BarcodeBytes(std::string_view data, const BarcodeLayout& layout) {
  if (IsLinear(layout.symbology)) return LinearBarcode(data, layout);
  if (IsTwoDimensional(layout.symbology)) return TwoDimensionalSymbol(data, layout);
  return {};
}

std::string ImageBytes(const Raster& raster, Alignment alignment) {
  std::string out;
  out.reserve(escpos::kImageHeaderSize + raster.bits.size());
  AppendAlignment(out, alignment);
  out += escpos::kRasterImage;
  // The width is given in bytes and the height in dots. The printer takes width times height bytes
  // after this header as picture data, so both must match raster.bits.
  AppendLe16(out, raster.BytesPerRow());
  AppendLe16(out, raster.height);
  out += raster.bits;
  return out;
}

ResultCode RenderImage(std::string_view file, std::uint16_t printable_width, std::int32_t percent,
                       Alignment alignment, std::string* bytes) {
  Raster raster;
  const ResultCode result = LoadPictureRaster(file, printable_width, percent, &raster);
  // On failure *bytes keeps its previous content, so the result has to be checked before using it.
  if (result == kSuccess) *bytes = ImageBytes(raster, alignment);
  return result;
}

std::string DrawerKickBytes(int drawer) {
  std::string out;
  // Any value other than 2 pulses pin 2.
  AppendCommand(out, escpos::kEsc, escpos::kDrawerPulse,
                drawer == 2 ? escpos::kDrawerPin5 : escpos::kDrawerPin2);
  out += escpos::kPulseOn;
  out += escpos::kPulseOff;
  return out;
}
