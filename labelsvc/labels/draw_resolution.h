// The resolution DrawLabel draws at, the same on every platform so a measured object has the
// same size everywhere.
#pragma once

#include "labelsvc/labels/label_definition.h"

namespace labels {

/// The resolution DrawLabel uses for a label on a surface of `width` x `height` pixels:
/// kLabelsScreenDpi, or less so that the whole label fits.
double ScreenDpiFor(const StockDefinition& stock, int width, int height);

}  // namespace labels
