// Printing a label: rendered at the printer's resolution onto a page in the printer's feed
// direction (a landscape label is turned by 90 degrees), one page per copy, and submitted to
// CUPS. Queues whose driver takes CUPS raster (the DYMO LabelWriter driver among them) get
// the page as a 1-bit raster of exactly the label's dots: their other route, through the
// PDF filters, renders only the PPD's imageable area and the driver prints that area from
// the label's edge, so everything moved by the margins and the margins were cut off.
// Other queues get the same bitmap inside a PDF of the label's page size. Copies are pages rather
// than the job's copies attribute because label drivers (the DYMO LabelWriter driver among them)
// leave copies to the printer and print one label.
#pragma once

#include <string>

#include "labelsvc/labels/label_model.h"

namespace labels {

enum class PageFormat { kPdf, kCupsRaster };

struct PrintPage {
  double width_points = 0;  // the page as the printer feeds it
  double height_points = 0;
  PageFormat format = PageFormat::kPdf;
  std::string document;  // the PDF or CUPS raster stream; empty when rendering failed
};

/// `copies` pages (at least one) of `label` rendered as a bitmap at `dpi`: inside a PDF,
/// or as CUPS raster (1 bit a dot, 1 = black, the label's dots only, no margins).
PrintPage RenderPrintPage(const Label& label, int dpi, int copies,
                          PageFormat format = PageFormat::kPdf);

/// kCupsRaster when the queue's document-format-supported lists CUPS raster, else kPdf.
PageFormat PrinterPageFormat(const std::string& printer);

/// Writes `label` as drawn (not turned) at `dpi` to a PNG file; false when it cannot.
bool SaveLabelPng(const Label& label, int dpi, const std::string& path);

/// printer-resolution-default of the CUPS queue, or 300 when CUPS has none.
int PrinterResolution(const std::string& printer);

/// Submits `page` as a job named "Label" of the page's size; kLabelsOk,
/// kLabelsNoSuchPrinter, or kLabelsPrintFailed.
int SubmitPage(const std::string& printer, const PrintPage& page);

}  // namespace labels
