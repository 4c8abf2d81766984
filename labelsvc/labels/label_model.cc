/*
 * Turns the untyped C records of AddObject into owned, typed objects, kept in a vector whose order
 * is the drawing order. Add checks everything before it appends, so a refused call leaves the
 * label as it was. Find and Remove walk that vector from the front, one from a name to a handle,
 * the other from a handle to the erased entry.
 */
#include "labelsvc/labels/label_model.h"

#include <cstring>
#include <string_view>

#include "labelsvc/labels/barcode_types.h"

namespace labels {
namespace {

// Counts up from 1 across all labels of the process, so 0 stays free for Find's "no match" and a
// removed object's handle is not handed out again.
intptr_t NextHandle() {
  static intptr_t last = 0;
  return ++last;
}

// A fixed text field of a record: up to its first NUL, never past its size.
std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

bool MakeContent(std::string_view kind, const void* record, ObjectContent* content) {
  if (record == nullptr) return false;
  if (kind == "TEXT") {
    const auto* ref = static_cast<const LabelsTextRef*>(record);
    // TEXT has one more level of indirection than the other kinds, so both pointers need a check.
    if (ref->record == nullptr) return false;
    const LabelsTextRecord& r = *ref->record;
    *content = TextObject{r.text != nullptr ? r.text : "", FieldText(r.font, sizeof r.font),
                          r.foreground, r.background};
    return true;
  }
  if (kind == "BARCODE") {
    const auto& r = *static_cast<const LabelsBarcodeRecord*>(record);
    if (FindBarcodeType(r.type) == nullptr) return false;
    *content =
        BarcodeObject{FieldText(r.text, sizeof r.text), r.text_position, r.type, r.bar_width_step};
    return true;
  }
  if (kind == "RECTANGLE") {
    *content = RectangleObject{*static_cast<const LabelsRectangleRecord*>(record)};
    return true;
  }
  if (kind == "LINE") {
    *content = LineObject{*static_cast<const LabelsLineRecord*>(record)};
    return true;
  }
  if (kind == "GRAPHIC") {
    const auto& r = *static_cast<const LabelsGraphicRecord*>(record);
    *content = GraphicObject{FieldText(r.path, sizeof r.path)};
    return true;
  }
  return false;
}

}  // namespace

int Label::Add(const char* kind, const char* name, LabelsRect position, int angle,
               const void* record) {
  // Must come first: neither MakeContent's string_view nor the object's std::string may be built
  // from a null pointer.
  if (kind == nullptr || name == nullptr) return kLabelsBadArgument;
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kLabelsBadArgument;
  LabelObject object;
  if (!MakeContent(kind, record, &object.content)) return kLabelsBadArgument;
  object.handle = NextHandle();
  object.name = name;
  object.position = position;
  object.angle = angle;
  objects_.push_back(std::move(object));
  return kLabelsOk;
}

intptr_t Label::Find(const char* name) const {
  if (name == nullptr) return 0;
  for (const LabelObject& object : objects_) {
    if (object.name == name) return object.handle;
  }
  return 0;
}

int Label::Remove(intptr_t handle) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->handle == handle) {
      // Erasing invalidates the iterator, hence the return straight after it.
      objects_.erase(it);
      return kLabelsOk;
    }
  }
  return kLabelsNotFound;
}

bool IsKnownBarcodeType(uint32_t type) { return FindBarcodeType(type) != nullptr; }

}  // namespace labels
