// Painting of the label's objects. The cairo context's user space is twips with the label's
// top-left corner at (0, 0); the painters leave the context's state as they found it.
#pragma once

#include <cairo.h>

#include "labelsvc/labels/label_model.h"

namespace labels {

/// Paints one object of any kind.
void PaintObject(cairo_t* cr, const LabelObject& object);

void PaintText(cairo_t* cr, const LabelObject& object, const TextObject& text);
void PaintBarcode(cairo_t* cr, const LabelObject& object, const BarcodeObject& barcode);
void PaintRectangle(cairo_t* cr, const LabelObject& object, const RectangleObject& rectangle);
void PaintLine(cairo_t* cr, const LabelObject& object, const LineObject& line);
void PaintGraphic(cairo_t* cr, const LabelObject& object, const GraphicObject& graphic);

/// Moves the origin so that content drawn in its own unrotated box (0, 0, width, height)
/// lands turned counter-clockwise by `angle` with its turned box's top-left at (x, y).
void PlaceTurned(cairo_t* cr, double x, double y, int angle, double width, double height);

/// Moves the origin by less than half a device pixel onto the nearest pixel corner, so that
/// edges a whole number of pixels from it fall between device pixels (barcode bars).
void SnapOriginToDevicePixel(cairo_t* cr);

/// Sets the source to a 0x00BBGGRR colour.
void SetColour(cairo_t* cr, uint32_t colour);

/// Line thickness in twips of a width class (1..5; others clamp).
double WidthClassTwips(uint32_t width_class);

}  // namespace labels
