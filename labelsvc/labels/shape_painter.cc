// Rectangles and lines: filled areas in twips, so a line's thickness does not depend on the
// device's resolution.
#include <algorithm>

#include "labelsvc/labels/object_painter.h"

namespace labels {

void PaintRectangle(cairo_t* cr, const LabelObject& object, const RectangleObject& rectangle) {
  const LabelsRect& p = object.position;
  if (p.width <= 0 || p.height <= 0) return;
  SetColour(cr, 0);
  if (rectangle.record.fill != 0) {
    cairo_rectangle(cr, p.x, p.y, p.width, p.height);
    cairo_fill(cr);
    return;
  }
  // The outline lies inside the box and never more than fills it.
  const double t =
      std::min({WidthClassTwips(rectangle.record.width_class), p.width / 2.0, p.height / 2.0});
  cairo_rectangle(cr, p.x, p.y, p.width, p.height);
  cairo_rectangle(cr, p.x + t, p.y + t, p.width - 2 * t, p.height - 2 * t);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
}

void PaintLine(cairo_t* cr, const LabelObject& object, const LineObject& line) {
  const LabelsRect& p = object.position;
  const double thickness = WidthClassTwips(line.record.width_class);
  const double length = line.record.length;
  SetColour(cr, 0);
  if (line.record.vertical != 0) {
    cairo_rectangle(cr, p.x, p.y, thickness, length);
  } else {
    cairo_rectangle(cr, p.x, p.y, length, thickness);
  }
  cairo_fill(cr);
}

}  // namespace labels
