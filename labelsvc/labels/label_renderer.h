// Draws a whole label: its paper white, then its objects in the order they were added.
#pragma once

#include <cairo.h>

#include <cstddef>

#include "labelsvc/labels/draw_resolution.h"
#include "labelsvc/labels/label_model.h"

namespace labels {

/// Draws `label` with its top-left corner at the context's origin, at `dpi` device pixels
/// per inch (the context's current transform maps one unit to one device pixel).
void RenderLabel(cairo_t* cr, const Label& label, double dpi);

/// RenderLabel's two steps: the paper (white, the stock's size), then the objects
/// [first, last) in their order.
void PaintPaper(cairo_t* cr, const StockDefinition& stock, double dpi);
void PaintObjects(cairo_t* cr, const Label& label, double dpi, std::size_t first, std::size_t last);

}  // namespace labels
