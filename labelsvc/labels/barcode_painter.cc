// Barcodes: zint encodes, we draw its module matrix. A module is a whole number of device
// pixels (at least one) and the symbol starts on a pixel corner, drawn without
// antialiasing, so every bar and space is whole dots, wide elements keep their ratio to
// narrow ones at any resolution, and scanners read it back.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "labelsvc/labels/barcode_symbol.h"
#include "labelsvc/labels/barcode_types.h"
#include "labelsvc/labels/object_painter.h"

namespace labels {
namespace {

constexpr double kTextBandTwips = kBarcodeTextBandTwips;
constexpr double kTextPoints = kBarcodeTextPoints;
constexpr int kTextAbove = kBarcodeTextAbove;

// The module width in twips, rounded to whole device pixels of the current transform.
double ModuleTwips(cairo_t* cr, uint32_t bar_width_step) {
  const double wanted = ModuleWidthTwips(bar_width_step);
  double dx = wanted, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  const double device = std::hypot(dx, dy);
  const double pixels = std::max(1.0, std::round(device));
  return wanted * pixels / device;
}

void PaintHumanReadable(cairo_t* cr, const char* text, double x, double y, double width) {
  struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
  };
  std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(cr));
  pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 72);
  pango_layout_context_changed(layout.get());
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(font, kTextPoints * 20 * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double text_width = static_cast<double>(logical.width) / PANGO_SCALE;
  cairo_move_to(cr, x + (width - text_width) / 2, y);
  pango_cairo_show_layout(cr, layout.get());
}

}  // namespace

void PaintBarcode(cairo_t* cr, const LabelObject& object, const BarcodeObject& barcode) {
  const Symbol symbol = EncodeBarcode(barcode);
  if (!symbol) return;

  const LabelsRect& p = object.position;
  const double height = BarcodeHeightTwips(object);
  const double module = ModuleTwips(cr, barcode.bar_width_step);
  const double width = module * symbol->width;

  const bool with_text = DrawsBarcodeText(barcode, *symbol, height);
  const double bars_top = with_text && barcode.text_position == kTextAbove ? kTextBandTwips : 0;
  const double bars_height = with_text ? height - kTextBandTwips : height;

  PlaceTurned(cr, p.x, p.y, object.angle, width, height);
  SnapOriginToDevicePixel(cr);  // every bar edge on the printer's dot grid
  SetColour(cr, 0);

  const RowShares shares(*symbol);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  double y = bars_top;
  for (int row = 0; row < symbol->rows; ++row) {
    const double row_height = bars_height * shares.share(row) / shares.total();
    for (int column = 0; column < symbol->width;) {
      if (!ModuleIsSet(*symbol, row, column)) {
        ++column;
        continue;
      }
      int end = column;
      while (end < symbol->width && ModuleIsSet(*symbol, row, end)) ++end;
      cairo_rectangle(cr, column * module, y, (end - column) * module, row_height);
      column = end;
    }
    y += row_height;
  }
  cairo_fill(cr);
  cairo_restore(cr);

  if (with_text) {
    const double text_top = barcode.text_position == kTextAbove ? 0 : bars_height;
    PaintHumanReadable(cr, reinterpret_cast<const char*>(symbol->text), 0, text_top, width);
  }
}

}  // namespace labels
