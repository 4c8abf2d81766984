// The label library's object of each template element: the records and positions passed,
// computed from the element's values (twips) without touching the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "labelsvc/labels/labels_api.h"

/// A position's width or height meaning "as large as the content".
inline constexpr int32_t kDymoUnbounded = 100000;

/// Degrees for an orientation character '0'..'3'.
int OrientationDegrees(char orientation);
/// A text's angle: 270 is drawn as 90.
int DymoTextAngle(char orientation);
/// A barcode's angle: the template turns clockwise, the library counter-clockwise.
int DymoBarcodeAngle(char orientation);

/// The text record for `text` (kept by pointer: it must outlive the AddObject call).
LabelsTextRecord MakeTextRecord(const char* text, std::string_view font, int angle);
/// Colours of a text: black on nothing; the measuring pass draws it in 0xFF0000; inverse
/// text is white on black.
inline constexpr uint32_t kDymoTextForeground = 0;
inline constexpr uint32_t kDymoTextBackground = 0x10000000;
inline constexpr uint32_t kDymoMeasureForeground = 0xFF0000;

/// The barcode record: human-readable position from the humen character (B or Y 2, A 1,
/// N 0), the type number from the DYMO type text (its leading decimal digits; none is 0),
/// the bar width step from the narrow bar in twips.
LabelsBarcodeRecord MakeBarcodeRecord(std::string_view data, char humen, std::string_view dymo_type,
                                      uint32_t narrow, int angle);
uint32_t BarWidthStep(uint32_t narrow_twips);

/// Where a measured text of w x h twips goes so that its box hangs from (x, y) as the
/// template means: left of x for 180, above y for 90 and 180; negatives become 0.
LabelsRect PlaceMeasuredText(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int angle);
/// Likewise for a barcode: above y for 90 and 180, left of x for 180 and 270.
LabelsRect PlaceMeasuredBarcode(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int angle);
/// The temporary barcode's position while it is measured.
LabelsRect BarcodeMeasurePosition(uint32_t height, int angle);

struct DymoShape {
  LabelsRect position;
  LabelsLineRecord line;            // LINE only
  LabelsRectangleRecord rectangle;  // RECTANGLE only
};
DymoShape MakeRectangleObject(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y);
DymoShape MakeLineObject(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y,
                         uint32_t thickness);
uint32_t LineWidthClass(uint32_t thickness_twips);

/// A picture's size in twips from pixels at `dpi` (signed integer division).
int32_t PictureTwips(int32_t pixels, int32_t dpi);

/// A substitution value as the library wants it: each backslash removed, the character
/// after it kept as it is (two backslashes leave one).
std::string UnescapeValue(std::string_view value);
