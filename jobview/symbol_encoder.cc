/*
 * Turns barcode data into a dot bitmap and supplies the geometry for placing it turned.
 * EncodeSymbol has zint lay out the modules, takes the height of each row from RowDots, gets an
 * empty bitmap from BlankSymbolBitmap, which enforces the size limit, and fills one box per set
 * module. RotateBitmap and RotatedTopLeft share one clockwise convention, so a bitmap turned by
 * the first fits at the corner computed by the second. Nothing is kept between calls.
 */
#include "jobview/symbol_encoder.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace jobview {
namespace {

// Lets every return path of EncodeSymbol release the zint symbol.
struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool ModuleIsSet(const zint_symbol& symbol, int row, int column) {
  return (symbol.encoded_data[row][column / 8] >> (column % 8)) & 1;
}

// Dots of each row: matrix rows are equal; linear rows share the bar height as zint's row
// heights say (equally when it gives none).
std::vector<int> RowDots(const zint_symbol& symbol, const SymbolRequest& request) {
  // This is already the answer for matrix symbols, and a row height of 0 still gives one dot.
  std::vector<int> rows(symbol.rows, std::max(1, request.row_height));
  if (request.bar_height <= 0) return rows;
  double total = 0;
  for (int r = 0; r < symbol.rows; ++r) total += std::max(0.0f, symbol.row_height[r]);
  int used = 0;
  for (int r = 0; r < symbol.rows; ++r) {
    const double share =
        total > 0 ? std::max(0.0f, symbol.row_height[r]) / total : 1.0 / symbol.rows;
    // The last row takes what is left, so rounding does not change the total: 80 dots over three
    // equal rows give 27, 27 and 26. Each row keeps at least one dot, so with more rows than dots
    // the sum exceeds the bar height.
    rows[r] = r + 1 == symbol.rows
                  ? std::max(1, request.bar_height - used)
                  : std::max(1, static_cast<int>(request.bar_height * share + 0.5));
    used += rows[r];
  }
  return rows;
}

}  // namespace

// Both pointers must be valid. The bitmap and text are filled only on the way to success; on
// failure only the error is meant to be read.
bool EncodeSymbol(const SymbolRequest& request, Symbol* symbol, std::string* error) {
  ZintSymbol z(ZBarcode_Create());
  if (!z) {
    *error = "out of memory";
    return false;
  }
  z->symbology = request.symbology;
  z->input_mode = request.input_mode;
  z->option_1 = request.option_1;
  z->option_2 = request.option_2;
  const int result =
      ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(request.data.data()),
                      static_cast<int>(request.data.size()));
  // Results below ZINT_ERROR are zint's warnings: the symbol was still encoded and is drawn.
  if (result >= ZINT_ERROR || z->width <= 0 || z->rows <= 0) {
    *error = z->errtxt[0] != '\0' ? z->errtxt : "cannot encode";
    return false;
  }
  // Out-of-range widths are pulled to the nearest end: 0 becomes 1 and 40 becomes 16.
  const int module = std::clamp(request.module_width, 1, 16);
  const std::vector<int> rows = RowDots(*z, request);
  int height = 0;
  for (int dots : rows) height += dots;
  Bitmap& bitmap = symbol->bitmap;
  // The width is multiplied as a long, so the limit is tested on the full product before it is
  // narrowed to int.
  if (!BlankSymbolBitmap(static_cast<long>(z->width) * module, height, &bitmap, error)) {
    return false;
  }
  int y = 0;
  for (int r = 0; r < z->rows; ++r) {
    for (int c = 0; c < z->width; ++c) {
      if (ModuleIsSet(*z, r, c)) bitmap.SetBox(c * module, y, module, rows[r]);
    }
    y += rows[r];
  }
  // Copies the text out before the zint symbol that holds it is freed on return.
  symbol->text = reinterpret_cast<const char*>(z->text);
  return true;
}

bool BlankSymbolBitmap(long width, long height, Bitmap* bitmap, std::string* error) {
  // Tested before the bitmap is made; when it fails, the caller's bitmap stays as it was. A side
  // of exactly twice the limit still passes.
  if (width > kMaxPageWidth * 2L || height > kMaxPageWidth * 2L) {
    *error = "symbol larger than the page";
    return false;
  }
  *bitmap = Bitmap::Blank(static_cast<int>(width), static_cast<int>(height));
  return true;
}

Bitmap RotateBitmap(const Bitmap& in, Rotation rotation) {
  if (rotation == Rotation::k0) return in;
  // A quarter turn swaps the sides of the result.
  const bool turned = rotation == Rotation::k90 || rotation == Rotation::k270;
  Bitmap out = Bitmap::Blank(turned ? in.height : in.width, turned ? in.width : in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      if (!in.At(x, y)) continue;
      // In a drawing 3 wide and 2 high, the dot at 0,0 moves to 1,0 for 90 degrees, to 2,1 for 180
      // and to 0,2 for 270.
      switch (rotation) {
        case Rotation::k90: out.Set(in.height - 1 - y, x); break;
        case Rotation::k180: out.Set(in.width - 1 - x, in.height - 1 - y); break;
        case Rotation::k270: out.Set(y, in.width - 1 - x); break;
        case Rotation::k0: break;
      }
    }
  }
  return out;
}

// Width and height are those before the turn. A box of 30 by 10 turned about 100,50 has its top
// left at 90,50 for 90 degrees, 70,40 for 180 and 100,20 for 270.
void RotatedTopLeft(int x, int y, int width, int height, Rotation rotation, int* left, int* top) {
  switch (rotation) {
    case Rotation::k0: *left = x, *top = y; break;
    case Rotation::k90: *left = x - height, *top = y; break;
    case Rotation::k180: *left = x - width, *top = y - height; break;
    case Rotation::k270: *left = x, *top = y - width; break;
  }
}

}  // namespace jobview
