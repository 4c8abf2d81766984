/*
 * Caps the screen resolution at what fits each paper side.
 */
#include "labelsvc/labels/draw_resolution.h"

#include <algorithm>

#include "labelsvc/labels/labels_api.h"

namespace labels {

constexpr double kTwipsPerInch = 1440;

double ScreenDpiFor(const StockDefinition& stock, int width, int height) {
  double dpi = kLabelsScreenDpi;
  // A size of 0 sets no cap; 700 pixels for 5040 twips give 200.
  if (stock.width_twips > 0) dpi = std::min(dpi, width * kTwipsPerInch / stock.width_twips);
  if (stock.height_twips > 0) dpi = std::min(dpi, height * kTwipsPerInch / stock.height_twips);
  return dpi;
}

}  // namespace labels
