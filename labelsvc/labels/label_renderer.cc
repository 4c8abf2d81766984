#include "labelsvc/labels/label_renderer.h"

#include <algorithm>

#include "labelsvc/labels/object_painter.h"

namespace labels {

constexpr double kTwipsPerInch = 1440;

void RenderLabel(cairo_t* cr, const Label& label, double dpi) {
  cairo_save(cr);
  cairo_scale(cr, dpi / kTwipsPerInch, dpi / kTwipsPerInch);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, label.stock().width_twips, label.stock().height_twips);
  cairo_fill(cr);
  for (const LabelObject& object : label.objects()) PaintObject(cr, object);
  cairo_restore(cr);
}

double ScreenDpiFor(const StockDefinition& stock, int width, int height) {
  double dpi = kLabelsScreenDpi;
  if (stock.width_twips > 0) dpi = std::min(dpi, width * kTwipsPerInch / stock.width_twips);
  if (stock.height_twips > 0) dpi = std::min(dpi, height * kTwipsPerInch / stock.height_twips);
  return dpi;
}

}  // namespace labels
