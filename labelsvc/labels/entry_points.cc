// The library's C entry points that every platform shares: the current label lives here,
// process-wide, as the service expects of its label SDK. DrawLabel and PrintLabel are the
// platform's (entry_points_posix.cc, entry_points_windows.cc).
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "labelsvc/labels/current_label.h"
#include "labelsvc/labels/label_model.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/labels_export.h"

namespace labels {

std::optional<Label>& CurrentLabel() {
  static std::optional<Label> label;
  return label;
}

}  // namespace labels

namespace {

constexpr const char* kDefinitionFile = "Labels.def";

using labels::CurrentLabel;

}  // namespace

LABELS_EXPORT int SetShadow(int) { return kLabelsOk; }  // no screen, so no shadow to draw

LABELS_EXPORT int NewLabel(const char* stock_name) {
  CurrentLabel().reset();
  labels::ForgetDrawing();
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
