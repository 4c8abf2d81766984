// Receipt elements to ESC/POS bytes. Pure: the command loop writes what these return to
// the current device inside its print job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "periphsvc/bitmap_raster.h"

enum class Alignment : std::uint8_t { kLeft = 0, kCenter = 1, kRight = 2, kUp = 3, kDown = 4 };

struct TextStyle {
  bool bold = false;
  bool double_width = false;
  bool double_height = false;
  Alignment alignment = Alignment::kLeft;
};

/// ESC ! mode, ESC a n, the encoded text, ESC ! 0, CR LF.
[[nodiscard]] std::string TextLineBytes(std::string_view utf8, const TextStyle& style);

/// The symbology code of a "symbology" name (GS k symbol number 'A'..'I', or GS ( k cn
/// '0'..'4'), or nullopt for a name not in the table.
[[nodiscard]] std::optional<char> SymbologyCode(std::string_view name);

/// Where a 1D barcode's human-readable text goes: the GS H parameter.
inline constexpr std::uint8_t kBarcodeTextNone = 0;
inline constexpr std::uint8_t kBarcodeTextAbove = 1;
inline constexpr std::uint8_t kBarcodeTextBelow = 2;

struct BarcodeLayout {
  char symbology = 0;       // 0 = none: nothing is printed
  std::int32_t height = 0;  // bar height in dots (1D only)
  std::int32_t width = 0;   // module width (1D) or module size (2D)
  Alignment alignment = Alignment::kLeft;
  std::uint8_t text_position = kBarcodeTextNone;  // 1D only
};

/// True when GS k's length byte holds the data of a 1D symbol: at most 255 bytes, Code
/// 128's code set selector counted. A length taken modulo 256 would leave the rest of the
/// data to run as commands. (2D data, at most a value's 255 bytes, always fits pL pH.)
[[nodiscard]] bool BarcodeDataFits(std::string_view data, const BarcodeLayout& layout);

/// The whole barcode command, sent in one write; empty for symbology 0.
/// REQUIRES: BarcodeDataFits(data, layout).
[[nodiscard]] std::string BarcodeBytes(std::string_view data, const BarcodeLayout& layout);

/// ESC a n, GS v 0 with the raster's size, then the raster.
[[nodiscard]] std::string ImageBytes(const Raster& raster, Alignment alignment);

/// The image of a BMP or PNG file's bytes, scaled to `percent` of `printable_width` (0: not
/// scaled). Fails as LoadPictureRaster does.
[[nodiscard]] ResultCode RenderImage(std::string_view file, std::uint16_t printable_width,
                                     std::int32_t percent, Alignment alignment, std::string* bytes);

/// Drawer 1 is pin 2 (the "drawer" flag), drawer 2 pin 5 ("drawer2").
[[nodiscard]] std::string DrawerKickBytes(int drawer);
