// The library's C entry points: the current label lives here, process-wide, as the service
// expects of its label SDK.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "labelsvc/labels/drawing_cache.h"
#include "labelsvc/labels/label_model.h"
#include "labelsvc/labels/label_renderer.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/print_job.h"

#define LABELS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kDefinitionFile = "Labels.def";
// When set, PrintLabel also saves each printed label as <folder>/<printer>-<n>.png.
constexpr const char* kPngFolderVariable = "LABELS_PNG_DIR";

std::optional<labels::Label>& CurrentLabel() {
  static std::optional<labels::Label> label;
  return label;
}

labels::DrawingCache& Drawing() {
  static labels::DrawingCache cache;
  return cache;
}

}  // namespace

LABELS_EXPORT int SetShadow(int) { return kLabelsOk; }  // no screen, so no shadow to draw

LABELS_EXPORT int NewLabel(const char* stock_name) {
  CurrentLabel().reset();
  Drawing().Clear();
  if (stock_name == nullptr) return kLabelsBadArgument;
  std::ifstream file(kDefinitionFile, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  auto stock = labels::FindStock(text.str(), stock_name);
  if (!stock) return kLabelsNoLabel;
  CurrentLabel().emplace(std::move(*stock));
  return kLabelsOk;
}

LABELS_EXPORT int AddObject(const char* kind, const char* name, LabelsRect position, int angle,
                            const void* record) {
  if (!CurrentLabel()) return kLabelsNoLabel;
  return CurrentLabel()->Add(kind, name, position, angle, record);
}

LABELS_EXPORT intptr_t FindObject(const char* name) {
  return CurrentLabel() ? CurrentLabel()->Find(name) : 0;
}

LABELS_EXPORT int DeleteLabelObject(intptr_t object) {
  return CurrentLabel() ? CurrentLabel()->Remove(object) : kLabelsNoLabel;
}

LABELS_EXPORT int DrawLabel(const LabelsDrawTarget* target) {
  if (!CurrentLabel()) return kLabelsNoLabel;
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
  Drawing().Clear();  // the label is complete: nothing more is measured on it
  if (printer == nullptr || *printer == '\0') return kLabelsBadArgument;
  const int dpi = labels::PrinterResolution(printer);
  if (const char* folder = getenv(kPngFolderVariable); folder != nullptr && *folder != '\0') {
    static int printed = 0;
    const std::string path =
        std::string(folder) + "/" + printer + "-" + std::to_string(++printed) + ".png";
    if (!labels::SaveLabelPng(*CurrentLabel(), dpi, path)) perror(path.c_str());
  }
  const labels::PrintPage page =
      labels::RenderPrintPage(*CurrentLabel(), dpi, copies, labels::PrinterPageFormat(printer));
  return labels::SubmitPage(printer, page);
}

// The SDK's other entry points: present so every name resolves, never doing anything.
#define LABELS_NOT_SUPPORTED(name) \
  LABELS_EXPORT int name(void) { return kLabelsNotSupported; }
LABELS_NOT_SUPPORTED(ReadLabelFile)
LABELS_NOT_SUPPORTED(WriteLabelFile)
LABELS_NOT_SUPPORTED(Output)
LABELS_NOT_SUPPORTED(OutputXY)
LABELS_NOT_SUPPORTED(SetZoom)
LABELS_NOT_SUPPORTED(GetLabelInfo)
LABELS_NOT_SUPPORTED(GetLabelNames)
LABELS_NOT_SUPPORTED(IsModified)
LABELS_NOT_SUPPORTED(SetModified)
LABELS_NOT_SUPPORTED(EnumLabelObjects)
LABELS_NOT_SUPPORTED(EnumVariableObjects)
LABELS_NOT_SUPPORTED(WhichObject)
LABELS_NOT_SUPPORTED(ObjectsAt)
LABELS_NOT_SUPPORTED(CopyToClipboard)
LABELS_NOT_SUPPORTED(PasteFromClipboard)
LABELS_NOT_SUPPORTED(BringObjectToFront)
LABELS_NOT_SUPPORTED(SendObjectToBack)
LABELS_NOT_SUPPORTED(SetAttributesEx)
LABELS_NOT_SUPPORTED(GetAttributesEx)
LABELS_NOT_SUPPORTED(GetInfo)
LABELS_NOT_SUPPORTED(SetInfo)
LABELS_NOT_SUPPORTED(ValidateBarCode)
