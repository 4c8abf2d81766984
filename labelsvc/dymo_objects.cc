/*
 * Computes what is handed to the label library from plain template values: an orientation
 * character becomes an angle, and the angle then picks the record flags and the side of the
 * template point on which a measured box lies. No function keeps state, so they can be called in
 * any order. Texts and barcodes map orientations '1' and '3' differently, so an angle from
 * DymoTextAngle does not fit the barcode functions, nor the other way round.
 */
#include "labelsvc/dymo_objects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kFlagsUpright = 0x80000000u;
constexpr uint32_t kFlagsTurned = 0x80000002u;  // 90 and 180 degrees
constexpr uint32_t kModeUpsideDown = 2;
constexpr uint32_t kTextBelow = 2, kTextAbove = 1, kTextNone = 0;
constexpr uint32_t kRotationFlag = 2;

// Callers subtract in 64 bits so that a box reaching past the edge shows up as negative instead of
// wrapping: 100 - 300 is -200 and becomes 0.
int32_t NotNegative(int64_t value) { return static_cast<int32_t>(std::max<int64_t>(0, value)); }

}  // namespace

int OrientationDegrees(char orientation) {
  switch (orientation) {
    case '1': return 90;
    case '2': return 180;
    case '3': return 270;
    default: return 0;
  }
}

int DymoTextAngle(char orientation) {
  const int degrees = OrientationDegrees(orientation);
  return degrees == 270 ? 90 : degrees;
}

int DymoBarcodeAngle(char orientation) {
  const int degrees = OrientationDegrees(orientation);
  return degrees == 90 ? 270 : degrees == 270 ? 90 : degrees;
}

LabelsTextRecord MakeTextRecord(const char* text, std::string_view font, int angle) {
  LabelsTextRecord record{};
  record.text = text;
  // The record starts zeroed and the last byte is never written, so a font name that is too long
  // is cut but still terminated.
  font.copy(record.font, std::min(font.size(), sizeof record.font - 1));
  record.flags = angle == 90 || angle == 180 ? kFlagsTurned : kFlagsUpright;
  // 90 and 180 share the same flags; only the mode tells them apart.
  record.mode = angle == 180 ? kModeUpsideDown : 0;
  record.foreground = kDymoTextForeground;
  record.background = kDymoTextBackground;
  return record;
}

uint32_t BarWidthStep(uint32_t narrow_twips) {
  // Checked before subtracting, as 13 / 7 - 2 would wrap; 42 gives 6 - 2 = 4.
  return narrow_twips / 7 >= 2 ? narrow_twips / 7 - 2 : 0;
}

LabelsBarcodeRecord MakeBarcodeRecord(std::string_view data, char humen, std::string_view dymo_type,
                                      uint32_t narrow, int angle) {
  LabelsBarcodeRecord record{};
  data.copy(record.text, std::min(data.size(), sizeof record.text - 1));
  record.text_position = humen == 'B' || humen == 'Y' ? kTextBelow
                         : humen == 'A'               ? kTextAbove
                                                      : kTextNone;
  uint32_t type = 0;
  for (char c : dymo_type) {
    if (c < '0' || c > '9') break;
    type = type * 10 + static_cast<uint32_t>(c - '0');
  }
  record.type = type;
  record.bar_width_step = BarWidthStep(narrow);
  // After DymoBarcodeAngle, 90 stands for orientation '3'; orientation '1' arrives as 270 and gets
  // 0.
  record.rotation = angle == 90 || angle == 180 ? kRotationFlag : 0;
  return record;
}

LabelsRect PlaceMeasuredText(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int angle) {
  const int64_t left = angle == 180 ? int64_t{x} - w : int64_t{x};
  const int64_t top = angle == 90 || angle == 180 ? int64_t{y} - h : int64_t{y};
  return {NotNegative(left), NotNegative(top), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

LabelsRect PlaceMeasuredBarcode(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int angle) {
  // Unlike a text, a barcode at 270 also moves left: x 1000 with w 300 gives 700.
  const int64_t left = angle == 180 || angle == 270 ? int64_t{x} - w : int64_t{x};
  const int64_t top = angle == 90 || angle == 180 ? int64_t{y} - h : int64_t{y};
  return {NotNegative(left), NotNegative(top), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

LabelsRect BarcodeMeasurePosition(uint32_t height, int angle) {
  const auto h = static_cast<int32_t>(height);
  // A quarter turn lays the barcode's height along the x axis, so the bounded side becomes the
  // width.
  return angle == 90 || angle == 270 ? LabelsRect{0, 0, h, kDymoUnbounded}
                                     : LabelsRect{0, 0, kDymoUnbounded, h};
}

DymoShape MakeRectangleObject(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y) {
  DymoShape shape{};
  shape.position = {static_cast<int32_t>(start_x), static_cast<int32_t>(start_y),
                    static_cast<int32_t>(end_x - start_x), static_cast<int32_t>(end_y - start_y)};
  shape.rectangle = {0, 1, {0, 0}};
  return shape;
}

uint32_t LineWidthClass(uint32_t thickness) {
  if (thickness < 23) return 1;
  if (thickness < 38) return 2;
  if (thickness < 63) return 3;
  if (thickness < 98) return 4;
  return 5;
}

DymoShape MakeLineObject(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y,
                         uint32_t thickness) {
  // A straight line has no extent in one direction; its box still gets 1 there.
  const uint32_t width = end_x > start_x ? end_x - start_x : 1;
  const uint32_t height = end_y > start_y ? end_y - start_y : 1;
  const uint32_t dx = end_x - start_x, dy = end_y - start_y;  // unsigned, as the record wants
  // Equal spans count as horizontal.
  const uint32_t vertical = dx < dy ? 1 : 0;
  DymoShape shape{};
  shape.position = {static_cast<int32_t>(start_x), static_cast<int32_t>(start_y),
                    static_cast<int32_t>(width), static_cast<int32_t>(height)};
  shape.line = {vertical != 0 ? dy : dx, vertical, LineWidthClass(thickness), 0};
  return shape;
}

int32_t PictureTwips(int32_t pixels, int32_t dpi) {
  // Multiplying first, in 64 bits, keeps the fraction: 100 pixels at 300 dpi give 144000 / 300 =
  // 480, while 100 / 300 would already be 0.
  return dpi != 0 ? static_cast<int32_t>(int64_t{pixels} * 1440 / dpi) : 0;
}

std::string UnescapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      // Stepping onto the escaped character here keeps a second backslash from starting an escape
      // of its own.
      if (++i == value.size()) break;  // a trailing backslash is dropped
    }
    out.push_back(value[i]);
  }
  return out;
}
