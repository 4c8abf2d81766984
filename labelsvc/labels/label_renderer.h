// Draws a whole label: its paper white, then its objects in the order they were added.
#pragma once

#include <cairo.h>

#include "labelsvc/labels/draw_resolution.h"
#include "labelsvc/labels/label_model.h"

namespace labels {

/// Draws `label` with its top-left corner at the context's origin, at `dpi` device pixels
/// per inch (the context's current transform maps one unit to one device pixel).
void RenderLabel(cairo_t* cr, const Label& label, double dpi);

}  // namespace labels
