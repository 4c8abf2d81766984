/*
 * Scales the context from twips to device pixels, so that the painters can work in twips at any
 * resolution: at 288 dpi the factor is 288 / 1440 = 0.2. Each step saves and restores the context,
 * so the scales do not multiply.
 */
#include "labelsvc/labels/label_renderer.h"

#include "labelsvc/labels/object_painter.h"

namespace labels {

constexpr double kTwipsPerInch = 1440;

void RenderLabel(cairo_t* cr, const Label& label, double dpi) {
  PaintPaper(cr, label.stock(), dpi);
  PaintObjects(cr, label, dpi, 0, label.objects().size());
}

void PaintPaper(cairo_t* cr, const StockDefinition& stock, double dpi) {
  cairo_save(cr);
  cairo_scale(cr, dpi / kTwipsPerInch, dpi / kTwipsPerInch);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, stock.width_twips, stock.height_twips);
  cairo_fill(cr);
  cairo_restore(cr);
}

void PaintObjects(cairo_t* cr, const Label& label, double dpi, std::size_t first,
                  std::size_t last) {
  cairo_save(cr);
  cairo_scale(cr, dpi / kTwipsPerInch, dpi / kTwipsPerInch);
  // A last beyond the object count is cut off here.
  for (std::size_t i = first; i < last && i < label.objects().size(); ++i) {
    PaintObject(cr, label.objects()[i]);
  }
  cairo_restore(cr);
}

}  // namespace labels
