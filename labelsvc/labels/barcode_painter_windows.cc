// Barcodes: zint encodes, the module matrix is drawn as whole dots: a module is a whole
// number of the device's dots (at least one), so every bar and space is whole dots, wide
// elements keep their ratio to narrow ones at any resolution, and scanners read it back.
#include <algorithm>
#include <cmath>

#include "labelsvc/labels/barcode_symbol.h"
#include "labelsvc/labels/dot_canvas_windows.h"

namespace labels {

void PaintBarcodeDots(const DotCanvas& canvas, const LabelObject& object,
                      const BarcodeObject& barcode) {
  const Symbol symbol = EncodeBarcode(barcode);
  if (!symbol) return;

  const LabelsRect& p = object.position;
  const double height_twips = BarcodeHeightTwips(object);
  const int module = std::max(1, canvas.Dots(ModuleWidthTwips(barcode.bar_width_step)));
  const int64_t width64 = int64_t{module} * symbol->width;
  const int height = std::max(1, canvas.Dots(height_twips));
  if (width64 * height > (int64_t{1} << 28)) return;  // past any label
  const int width = static_cast<int>(width64);

  const bool with_text = DrawsBarcodeText(barcode, *symbol, height_twips);
  const int band = with_text ? canvas.Dots(kBarcodeTextBandTwips) : 0;
  const int bars_top = with_text && barcode.text_position == kBarcodeTextAbove ? band : 0;
  const int bars_height = height - band;

  DotMask mask;
  mask.width = width;
  mask.height = height;
  mask.dots.assign(static_cast<size_t>(width) * height, 0);

  const RowShares shares(*symbol);
  double above = 0;
  for (int row = 0; row < symbol->rows; ++row) {
    const int y0 = bars_top + static_cast<int>(std::lround(bars_height * above / shares.total()));
    above += shares.share(row);
    const int y1 = bars_top + static_cast<int>(std::lround(bars_height * above / shares.total()));
    for (int column = 0; column < symbol->width; ++column) {
      if (!ModuleIsSet(*symbol, row, column)) continue;
      for (int y = y0; y < y1; ++y) {
        uint8_t* dots = &mask.dots[static_cast<size_t>(y) * width + column * module];
        std::fill(dots, dots + module, uint8_t{1});
      }
    }
  }

  if (with_text) {
    // The human-readable line centred in its band.
    const DotMask text =
        TextMask("DejaVu Sans " + std::to_string(static_cast<int>(kBarcodeTextPoints)),
                 reinterpret_cast<const char*>(symbol->text), canvas.dpi);
    const int band_top = barcode.text_position == kBarcodeTextAbove ? 0 : bars_height;
    const int tx = (width - text.width) / 2;
    const int ty = band_top + std::max(0, (band - text.height) / 2);
    for (int y = 0; y < text.height; ++y) {
      for (int x = 0; x < text.width; ++x) {
        const int mx = tx + x, my = ty + y;
        if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
        if (text.dots[static_cast<size_t>(y) * text.width + x] != 0)
          mask.dots[static_cast<size_t>(my) * width + mx] = 1;
      }
    }
  }
  canvas.Paint(mask, canvas.Dots(p.x), canvas.Dots(p.y), object.angle, 0);
}

}  // namespace labels
