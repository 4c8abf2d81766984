// DYMO output while the label library is not built: every DYMO label fails as it does
// when the library is absent.
#include "labelsvc/dymo_output.h"
#include "labelsvc/label_errors.h"

ResultCode PrintDymoLabel(const DymoLabelJob& /*job*/) {
  return label_error::kLabelsLibraryMissing;
}
