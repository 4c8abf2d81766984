// Printing a label: rendered at the printer's resolution onto a page in the printer's feed
// direction (a landscape label is turned by 90 degrees), wrapped in a one-page PDF of that
// page size, and submitted to CUPS; the queue's driver makes the printer's raster from it.
#pragma once

#include <string>

#include "labelsvc/labels/label_model.h"

namespace labels {

struct PrintPage {
  double width_points = 0;   // the page as the printer feeds it
  double height_points = 0;
  std::string pdf;
};

/// The page of `label` rendered as a bitmap at `dpi` inside a PDF.
PrintPage RenderPrintPage(const Label& label, int dpi);

/// printer-resolution-default of the CUPS queue, or 300 when CUPS has none.
int PrinterResolution(const std::string& printer);

/// Submits `page` as a PDF job named "Label" with `copies` copies; kLabelsOk or
/// kLabelsPrintFailed.
int SubmitPage(const std::string& printer, const PrintPage& page, int copies);

}  // namespace labels
