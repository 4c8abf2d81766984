// DrawLabel and PrintLabel of the Linux build: cairo draws, CUPS prints.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "labelsvc/labels/current_label.h"
#include "labelsvc/labels/drawing_cache.h"
#include "labelsvc/labels/label_renderer.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/labels_export.h"
#include "labelsvc/labels/print_job.h"

namespace {

// When set, PrintLabel also saves each printed label as <folder>/<printer>-<n>.png.
constexpr const char* kPngFolderVariable = "LABELS_PNG_DIR";

using labels::CurrentLabel;

// Built on first use and kept for the life of the process, so successive DrawLabel calls share one
// cache until ForgetDrawing or PrintLabel clears it.
labels::DrawingCache& Drawing() {
  static labels::DrawingCache cache;
  return cache;
}

}  // namespace

void labels::ForgetDrawing() { Drawing().Clear(); }

LABELS_EXPORT int DrawLabel(const LabelsDrawTarget* target) {
  if (!CurrentLabel()) return kLabelsNoLabel;
  // Pixels take 4 bytes each, so a target 2000 pixels wide needs a stride of at least 8000 bytes;
  // a longer, padded stride is accepted.
  if (target == nullptr || target->pixels == nullptr || target->width <= 0 || target->height <= 0 ||
      target->stride_bytes < target->width * 4) {
    return kLabelsBadArgument;
  }
  const labels::Label& label = *CurrentLabel();
  Drawing().Draw(label, labels::ScreenDpiFor(label.stock(), target->width, target->height),
                 *target);
  return kLabelsOk;
}

LABELS_EXPORT int PrintLabel(const char* printer, int, int copies, int) {
  if (!CurrentLabel()) return kLabelsNoLabel;
  // This runs before the printer name is checked, so a call refused for an empty name has cleared
  // the cache too.
  Drawing().Clear();  // the label is complete: nothing more is measured on it
  if (printer == nullptr || *printer == '\0') return kLabelsBadArgument;
  const int dpi = labels::PrinterResolution(printer);
  if (const char* folder = getenv(kPngFolderVariable); folder != nullptr && *folder != '\0') {
    // One count runs across all printers, starting at 1. It goes up before the save, so a failed
    // save still uses its number.
    static int printed = 0;
    const std::string path =
        std::string(folder) + "/" + printer + "-" + std::to_string(++printed) + ".png";
    // A failed save is only reported on stderr; the label is printed all the same.
    if (!labels::SaveLabelPng(*CurrentLabel(), dpi, path)) perror(path.c_str());
  }
  const labels::PrintPage page =
      labels::RenderPrintPage(*CurrentLabel(), dpi, copies, labels::PrinterPageFormat(printer));
  return labels::SubmitPage(printer, page);
}
