// Barcodes through zint, drawn as dot bitmaps: a module is a whole number of dots, so every
// bar of a width class has the same width and scanners read the picture back.
#pragma once

#include <string>

#include "jobview/draw_ops.h"

namespace jobview {

struct SymbolRequest {
  int symbology = 0;  // a zint BARCODE_ number
  std::string data;
  int input_mode = 0;  // zint DATA_MODE unless GS1 data
  int option_1 = -1;
  int option_2 = 0;
  int module_width = 2;  // dots per module across
  int bar_height = 0;    // linear and stacked symbols: dots for all rows together
  int row_height = 0;    // matrix symbols (bar_height 0): dots per row
};

struct Symbol {
  Bitmap bitmap;
  std::string text;  // the human-readable line zint gives (with check digits)
};

/// Encodes and draws; false with zint's reason in `error` for data the symbology cannot
/// carry, or when the drawing would exceed the page limits.
[[nodiscard]] bool EncodeSymbol(const SymbolRequest& request, Symbol* symbol, std::string* error);

/// A blank `width` x `height` drawing for a symbol; false with the reason in `error` when a
/// side is longer than twice the widest page.
[[nodiscard]] bool BlankSymbolBitmap(long width, long height, Bitmap* bitmap, std::string* error);

/// `bitmap` turned clockwise by `rotation`.
[[nodiscard]] Bitmap RotateBitmap(const Bitmap& bitmap, Rotation rotation);

/// The top left of a box `width` by `height`, turned by `rotation` about (x, y).
void RotatedTopLeft(int x, int y, int width, int height, Rotation rotation, int* left, int* top);

}  // namespace jobview
