/*
 * Checks the records, angles and positions against literal values, without loading the label
 * library; the last test covers ResolveDymoFont with an ini file written to a temporary folder.
 * Many inputs sit on both sides of a threshold or at the point where a value would wrap, so a
 * changed constant or comparison shows up as a failed row.
 */
#include "labelsvc/dymo_objects.h"

#include <gtest/gtest.h>

#include "labelsvc/dymo_fonts.h"
#include "labelsvc/result_codes.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

using labelsvc::ErrorText;  // the texts EXPECT_RESULT_EQ prints

TEST(DymoObjectsTest, LineRecordsAndPositions) {
  // Here dx is 0 and dy is 1900, so the line is vertical and its width is raised from 0 to 1.
  // Thickness 40 lies in 38..62, which is class 3.
  const DymoShape vertical = MakeLineObject(100, 100, 100, 2000, 40);
  EXPECT_EQ(vertical.position.x, 100);
  EXPECT_EQ(vertical.position.y, 100);
  EXPECT_EQ(vertical.position.width, 1);
  EXPECT_EQ(vertical.position.height, 1900);
  EXPECT_EQ(vertical.line.length, 1900u);
  EXPECT_EQ(vertical.line.vertical, 1u);
  EXPECT_EQ(vertical.line.width_class, 3u);
  EXPECT_EQ(vertical.line.reserved, 0u);

  const DymoShape horizontal = MakeLineObject(50, 70, 850, 70, 10);
  EXPECT_EQ(horizontal.position.width, 800);
  EXPECT_EQ(horizontal.position.height, 1);
  EXPECT_EQ(horizontal.line.length, 800u);
  EXPECT_EQ(horizontal.line.vertical, 0u);
  EXPECT_EQ(horizontal.line.width_class, 1u);

  // A line drawn backwards: sizes 1, the differences wrap as unsigned values.
  const DymoShape backwards = MakeLineObject(500, 100, 100, 100, 30);
  EXPECT_EQ(backwards.position.width, 1);
  // The wrapped dx is far larger than dy, which is 0, so the line counts as horizontal although
  // its box is 1 wide.
  EXPECT_EQ(backwards.line.vertical, 0u);
  EXPECT_EQ(backwards.line.length, 4294966896u);  // 100 - 500 as a 32-bit unsigned value
}

TEST(DymoObjectsTest, LineWidthClassesAtTheirEdges) {
  // Pairs of thickness and class, with the last value of one class beside the first of the next.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},  {22, 1}, {23, 2}, {37, 2}, {38, 3},
                                                 {62, 3}, {63, 4}, {97, 4}, {98, 5}, {5000, 5}};
  for (const auto& [thickness, expected] : cases)
    EXPECT_EQ(LineWidthClass(thickness), expected) << thickness;
}

TEST(DymoObjectsTest, RectangleRecord) {
  const DymoShape r = MakeRectangleObject(100, 200, 1100, 700);
  EXPECT_EQ(r.position.x, 100);
  EXPECT_EQ(r.position.y, 200);
  EXPECT_EQ(r.position.width, 1000);
  EXPECT_EQ(r.position.height, 500);
  EXPECT_EQ(r.rectangle.fill, 0u);
  EXPECT_EQ(r.rectangle.width_class, 1u);
}

TEST(DymoObjectsTest, BarcodeRecordValues) {
  // Code93 has an empty DYMO cell: type number 0. Unknown names give "---": also 0.
  EXPECT_EQ(MakeBarcodeRecord("1", 'B', "", 14, 0).type, 0u);
  // The digits end at the first character, so the number stays at its starting 0.
  EXPECT_EQ(MakeBarcodeRecord("1", 'B', "---", 14, 0).type, 0u);
  EXPECT_EQ(MakeBarcodeRecord("1", 'B', "19", 14, 0).type, 19u);

  // The narrow bar of 42 gives 42 / 7 - 2 = 4 steps, and the angle of 90 sets the rotation flag.
  const LabelsBarcodeRecord r = MakeBarcodeRecord("ABC", 'A', "2", 42, 90);
  EXPECT_STREQ(r.text, "ABC");
  // MakeBarcodeRecord never writes this field; it is empty because the record starts zeroed.
  EXPECT_STREQ(r.reserved_text, "");
  EXPECT_EQ(r.text_position, 1u);
  EXPECT_EQ(r.bar_width_step, 4u);
  EXPECT_EQ(r.rotation, 2u);
  EXPECT_EQ(MakeBarcodeRecord("1", 'B', "2", 14, 270).text_position, 2u);
  EXPECT_EQ(MakeBarcodeRecord("1", 'Y', "2", 14, 270).text_position, 2u);
  EXPECT_EQ(MakeBarcodeRecord("1", 'N', "2", 14, 270).text_position, 0u);
  // Of the turned angles, 270 alone leaves the rotation at 0.
  EXPECT_EQ(MakeBarcodeRecord("1", 'N', "2", 14, 270).rotation, 0u);
  EXPECT_EQ(MakeBarcodeRecord("1", 'N', "2", 14, 180).rotation, 2u);

  // 20 / 7 is 2, which leaves 0; 21 is the first width to give a step, and 70 gives 10 - 2 = 8.
  const std::pair<uint32_t, uint32_t> steps[] = {{0, 0},  {13, 0}, {14, 0},
                                                 {20, 0}, {21, 1}, {70, 8}};
  for (const auto& [narrow, step] : steps) EXPECT_EQ(BarWidthStep(narrow), step) << narrow;
}

TEST(DymoObjectsTest, AnglesOfTextsAndBarcodes) {
  // Orientation '1' separates the two mappings: the text keeps 90 while the barcode gets 270. At
  // '3' both end at 90.
  const struct {
    char orientation;
    int text, barcode;
  } cases[] = {{'0', 0, 0}, {'1', 90, 270}, {'2', 180, 180}, {'3', 90, 90}};
  for (const auto& c : cases) {
    EXPECT_EQ(DymoTextAngle(c.orientation), c.text) << c.orientation;
    EXPECT_EQ(DymoBarcodeAngle(c.orientation), c.barcode) << c.orientation;
  }
}

TEST(DymoObjectsTest, TextRecordValues) {
  const char* text = "Hello";
  const LabelsTextRecord upright = MakeTextRecord(text, "DejaVu Sans 10", 0);
  // Compares addresses, not characters: the record must hold the caller's own pointer.
  EXPECT_EQ(upright.text, text);
  EXPECT_STREQ(upright.font, "DejaVu Sans 10");
  EXPECT_EQ(upright.flags, 0x80000000u);
  EXPECT_EQ(upright.mode, 0u);
  EXPECT_EQ(upright.foreground, 0u);
  EXPECT_EQ(upright.background, 0x10000000u);
  EXPECT_EQ(MakeTextRecord(text, "", 90).flags, 0x80000002u);
  EXPECT_EQ(MakeTextRecord(text, "", 90).mode, 0u);
  EXPECT_EQ(MakeTextRecord(text, "", 180).flags, 0x80000002u);
  EXPECT_EQ(MakeTextRecord(text, "", 180).mode, 2u);
  // 100 characters are cut to 63, as the font field keeps its 64th byte for the terminating zero.
  EXPECT_STREQ(MakeTextRecord(text, std::string(100, 'f'), 0).font, std::string(63, 'f').c_str());
}

TEST(DymoObjectsTest, MeasuredObjectsHangFromTheTemplatePoint) {
  // Each row hangs a 300 x 200 box from (1000, 800). Text and barcode differ only at 270, where
  // the barcode alone moves left to 1000 - 300 = 700.
  const struct {
    int angle;
    LabelsRect text, barcode;
  } cases[] = {
      {0, {1000, 800, 300, 200}, {1000, 800, 300, 200}},
      {90, {1000, 600, 300, 200}, {1000, 600, 300, 200}},
      {180, {700, 600, 300, 200}, {700, 600, 300, 200}},
      {270, {1000, 800, 300, 200}, {700, 800, 300, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const LabelsRect t = PlaceMeasuredText(1000, 800, 300, 200, c.angle);
    const LabelsRect b = PlaceMeasuredBarcode(1000, 800, 300, 200, c.angle);
    EXPECT_EQ(std::tie(t.x, t.y, t.width, t.height),
              std::tie(c.text.x, c.text.y, c.text.width, c.text.height));
    EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height),
              std::tie(c.barcode.x, c.barcode.y, c.barcode.width, c.barcode.height));
  }
  // 100 - 300 and 50 - 200 are both negative, so the box is pushed back to the corner.
  const LabelsRect clipped = PlaceMeasuredText(100, 50, 300, 200, 180);
  EXPECT_EQ(clipped.x, 0);
  EXPECT_EQ(clipped.y, 0);
  const LabelsRect turned = BarcodeMeasurePosition(900, 90);
  // The expected side holds literals, which std::tie cannot bind to, hence make_tuple.
  EXPECT_EQ(std::tie(turned.width, turned.height), std::make_tuple(900, 100000));
  const LabelsRect upside = BarcodeMeasurePosition(900, 180);
  EXPECT_EQ(std::tie(upside.width, upside.height), std::make_tuple(100000, 900));
}

TEST(DymoObjectsTest, UnescapeKeepsTheCharacterAfterEachBackslash) {
  // Raw strings, so the backslashes reach UnescapeValue exactly as written here.
  EXPECT_EQ(UnescapeValue(R"(say \"hi\")"), R"(say "hi")");
  EXPECT_EQ(UnescapeValue(R"(a\\b)"), R"(a\b)");
  // Four backslashes are two pairs, and each pair leaves one.
  EXPECT_EQ(UnescapeValue(R"(\\\\)"), R"(\\)");
  EXPECT_EQ(UnescapeValue(R"(end\)"), "end");
  EXPECT_EQ(UnescapeValue("plain"), "plain");
}

TEST(DymoObjectsTest, PictureSizeInTwips) {
  // As many pixels as dots per inch make one inch, 1440 twips.
  EXPECT_EQ(PictureTwips(203, 203), 1440);
  EXPECT_EQ(PictureTwips(100, 300), 480);
  // A resolution of 0 gives size 0 instead of a division by zero.
  EXPECT_EQ(PictureTwips(100, 0), 0);
}

TEST(DymoFontsTest, NumericFontsComeFromFontsIni) {
  TempDir dir;
  const std::string ini = dir.File("Fonts.ini");
  // Key 4 is present but empty and key 5 is absent; both must end in the same result code.
  WriteFileOrDie(ini, "[Fonts]\r\n3=DejaVu Sans 10\r\n13=DejaVu Sans Bold 14\r\n4=\r\n");
  std::string font;
  EXPECT_RESULT_EQ(ResolveDymoFont(ini, "3", 1, &font), kSuccess);
  EXPECT_EQ(font, "DejaVu Sans 10");
  EXPECT_RESULT_EQ(ResolveDymoFont(ini, "3", 2, &font), kSuccess);  // double width: key "13"
  EXPECT_EQ(font, "DejaVu Sans Bold 14");
  EXPECT_RESULT_EQ(ResolveDymoFont(ini, "4", 1, &font), kDymoFontMissing);  // empty entry
  EXPECT_RESULT_EQ(ResolveDymoFont(ini, "5", 1, &font), kDymoFontMissing);
  // A failed look-up must leave the font empty, not holding the name found before it.
  EXPECT_EQ(font, "");
  // An ini file that does not exist gives the same code as a missing key.
  EXPECT_RESULT_EQ(ResolveDymoFont(dir.File("none.ini"), "3", 1, &font), kDymoFontMissing);
  // Names not starting with a digit, the empty one included, pass unchanged.
  EXPECT_RESULT_EQ(ResolveDymoFont(dir.File("none.ini"), "DejaVu Serif 8", 2, &font), kSuccess);
  // The width of 2 leaves a named font alone, and the name resolves although none.ini does not
  // exist.
  EXPECT_EQ(font, "DejaVu Serif 8");
  EXPECT_RESULT_EQ(ResolveDymoFont(dir.File("none.ini"), "", 1, &font), kSuccess);
  EXPECT_EQ(font, "");
}

}  // namespace
