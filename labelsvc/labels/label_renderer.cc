#include "labelsvc/labels/label_renderer.h"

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

}  // namespace labels
