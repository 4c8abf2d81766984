// Printing a label: rendered at the printer's resolution onto a page in the printer's feed
// direction (a landscape label is turned by 90 degrees), wrapped in a PDF of that page size
// with one page per copy, and submitted to CUPS; the queue's driver makes the printer's
// raster from it. Copies are pages rather than the job's copies attribute because label
// drivers (the DYMO LabelWriter driver among them) leave copies to the printer and print
// one label.
#pragma once

#include <string>

#include "labelsvc/labels/label_model.h"

namespace labels {

struct PrintPage {
  double width_points = 0;   // the page as the printer feeds it
  double height_points = 0;
  std::string pdf;
};

/// `copies` pages (at least one) of `label` rendered as a bitmap at `dpi` inside a PDF.
PrintPage RenderPrintPage(const Label& label, int dpi, int copies);

/// Writes `label` as drawn (not turned) at `dpi` to a PNG file; false when it cannot.
bool SaveLabelPng(const Label& label, int dpi, const std::string& path);

/// printer-resolution-default of the CUPS queue, or 300 when CUPS has none.
int PrinterResolution(const std::string& printer);

/// Submits `page` as a PDF job named "Label" of the page's size; kLabelsOk,
/// kLabelsNoSuchPrinter, or kLabelsPrintFailed.
int SubmitPage(const std::string& printer, const PrintPage& page);

}  // namespace labels
