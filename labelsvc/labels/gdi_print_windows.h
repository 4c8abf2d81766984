// Printing a label through the Windows spooler: a GDI document on the printer, one page per
// copy, each page the label's stock in the printer's feed direction (a Landscape label is
// turned by 90 degrees), drawn at the printer's resolution as exactly the label's dots.
#pragma once

#include <string>

#include "labelsvc/labels/label_model.h"

namespace labels {

/// kLabelsOk, kLabelsNoSuchPrinter when the spooler has no such printer, or
/// kLabelsPrintFailed. `printer` is UTF-8.
int PrintThroughGdi(const Label& label, const std::string& printer, int copies);

}  // namespace labels
