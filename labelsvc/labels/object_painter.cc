/*
 * Dispatches each object to the painter of its content type and holds the geometry and colour
 * helpers for painting. PaintObject brackets the painter with save and restore, so moves of the
 * origin do not leak into the next object.
 */
#include "labelsvc/labels/object_painter.h"

#include <cmath>
#include <type_traits>

namespace labels {

void PlaceTurned(cairo_t* cr, double x, double y, int angle, double width, double height) {
  cairo_translate(cr, x, y);
  switch (angle) {
    case 90:
      // Cairo's y axis points down, so the negative angle turns counter-clockwise and the text
      // direction runs upwards; starting width lower keeps the turned box below y.
      cairo_translate(cr, 0, width);
      cairo_rotate(cr, -M_PI / 2);
      break;
    case 180:
      cairo_translate(cr, width, height);
      cairo_rotate(cr, M_PI);
      break;
    case 270:
      cairo_translate(cr, height, 0);
      cairo_rotate(cr, M_PI / 2);
      break;
    default: break;
  }
}

void SnapOriginToDevicePixel(cairo_t* cr) {
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  double dx = std::round(x) - x, dy = std::round(y) - y;
  // Converted as a distance, so the context's translation is left out: a device origin of 10.3
  // needs dx = -0.3, whatever the offset.
  cairo_device_to_user_distance(cr, &dx, &dy);
  cairo_translate(cr, dx, dy);
}

void SetColour(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       ((colour >> 16) & 0xFF) / 255.0);
}

double WidthClassTwips(uint32_t width_class) {
  static constexpr double kTwips[] = {15, 30, 50, 80, 120};
  // Clamping keeps the index inside the table: 0 gives 15 twips, 9 gives 120.
  if (width_class < 1) width_class = 1;
  if (width_class > 5) width_class = 5;
  return kTwips[width_class - 1];
}

void PaintObject(cairo_t* cr, const LabelObject& object) {
  cairo_save(cr);
  std::visit(
      [&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, TextObject>) PaintText(cr, object, content);
        if constexpr (std::is_same_v<T, BarcodeObject>) PaintBarcode(cr, object, content);
        if constexpr (std::is_same_v<T, RectangleObject>) PaintRectangle(cr, object, content);
        if constexpr (std::is_same_v<T, LineObject>) PaintLine(cr, object, content);
        if constexpr (std::is_same_v<T, GraphicObject>) PaintGraphic(cr, object, content);
      },
      object.content);
  cairo_restore(cr);
}

}  // namespace labels
