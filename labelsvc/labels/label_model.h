// The current label: its stock and its objects in drawing order, each with the values
// AddObject passed (text copied, so the caller's buffers may go).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "labelsvc/labels/label_definition.h"
#include "labelsvc/labels/labels_api.h"

namespace labels {

/// A position's width or height at or above this means "the content's own size".
inline constexpr int32_t kUnboundedTwips = 100000;

struct TextObject {
  std::string text;
  std::string font;
  uint32_t foreground = 0;
  uint32_t background = 0x10000000;
};

struct BarcodeObject {
  std::string text;
  uint32_t text_position = 0;
  uint32_t type = 0;
  uint32_t bar_width_step = 0;
};

struct RectangleObject {
  LabelsRectangleRecord record{};
};

struct LineObject {
  LabelsLineRecord record{};
};

struct GraphicObject {
  std::string path;
};

using ObjectContent =
    std::variant<TextObject, BarcodeObject, RectangleObject, LineObject, GraphicObject>;

struct LabelObject {
  intptr_t handle = 0;  // never 0, unique within the process
  std::string name;
  LabelsRect position{};
  int angle = 0;  // 0, 90, 180 or 270, counter-clockwise
  ObjectContent content;
};

class Label {
 public:
  explicit Label(StockDefinition stock) : stock_(std::move(stock)) {}

  const StockDefinition& stock() const { return stock_; }
  const std::vector<LabelObject>& objects() const { return objects_; }

  /// Checks kind, angle and record and appends the object; returns a kLabels result.
  int Add(const char* kind, const char* name, LabelsRect position, int angle, const void* record);
  /// The first object of that name, or 0.
  intptr_t Find(const char* name) const;
  /// Removes the object with that handle; kLabelsNotFound when none has it.
  int Remove(intptr_t handle);

 private:
  StockDefinition stock_;
  std::vector<LabelObject> objects_;
};

/// Whether the DYMO barcode type number is one the renderer draws.
bool IsKnownBarcodeType(uint32_t type);

}  // namespace labels
