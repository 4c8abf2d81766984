// Every barcode type the library draws, rendered by DrawLabel, saved as a PNG and read back
// by zbarimg; the postal codes, which zbar cannot read, are checked for drawn bars.
#include <gtest/gtest.h>

#include <cstring>

#include "labelsvc/labels/barcode_types.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/tests/label_fixtures.h"

namespace {

using labels_test::Canvas;
using labels_test::StockFolder;

constexpr const char* kStock = "30321 Large Address";  // 5020 x 2025 twips

int AddBarcode(uint32_t type, const char* text, int angle, LabelsRect position,
               uint32_t text_position = 2, uint32_t step = 0) {
  LabelsBarcodeRecord record{};
  // The record starts zeroed and one byte is held back, so a longer text is cut and still ends in
  // a null.
  strncpy(record.text, text, sizeof record.text - 1);
  record.text_position = text_position;
  record.type = type;
  record.bar_width_step = step;
  record.rotation = angle == 90 || angle == 180 ? 2 : 0;
  return AddObject("BARCODE", "BARCODE", position, angle, &record);
}

// zbarimg's reading of the label drawn so far: "TYPE:data" lines.
std::string ReadBack(const StockFolder& folder) {
  Canvas canvas;
  EXPECT_EQ(canvas.Draw(), kLabelsOk);
  const std::string png = folder.path() + "/label.png";
  // The canvas has 5 twips to a pixel, so the 5020 x 2025 stock covers 1004 x 405 pixels.
  canvas.SavePng(png, 1004, 405);  // the label only
  return labels_test::RunCommand("zbarimg -q -Supca.enable -Supce.enable '" + png +
                                 "' 2>/dev/null");
}

struct ReadableCase {
  uint32_t type;
  const char* data;
  const char* read;  // zbarimg's line
};

// Where the symbology adds a check digit, the expected line has one more digit than the data. For
// EAN-8 "1234567", 3 x (1+3+5+7) + (2+4+6) = 60, so the digit is 0. The Code 128 subsets all read
// back as plain CODE-128.
const ReadableCase kReadable[] = {
    {0, "ABC-123", "CODE-39:ABC-123"},
    {1, "ABC123", "CODE-39:ABC123$"},  // mod 43 check character: 39 is '$'
    {2, "Label-42", "CODE-128:Label-42"},
    {3, "ABC123", "CODE-128:ABC123"},
    {4, "abc123", "CODE-128:abc123"},
    {5, "12345678", "CODE-128:12345678"},
    {7, "01234567890", "UPC-A:012345678905"},
    {8, "0123456", "UPC-E:01234565"},
    {9, "1234567", "EAN-8:12345670"},
    {10, "590123412345", "EAN-13:5901234123457"},
    {11, "A40156B", "Codabar:A40156B"},
};

TEST(BarcodeReadbackTest, EveryReadableTypeDecodesToItsData) {
  StockFolder folder(kStock, "Landscape", 5020, 2025);
  for (const ReadableCase& c : kReadable) {
    SCOPED_TRACE(c.data);
    ASSERT_EQ(NewLabel(kStock), kLabelsOk);
    ASSERT_EQ(AddBarcode(c.type, c.data, 0, {400, 300, 100000, 900}), kLabelsOk);
    // The whole output is compared, so a second symbol found on the label fails the test as well
    // as a wrong reading.
    EXPECT_EQ(ReadBack(folder), std::string(c.read) + "\n") << "type " << c.type;
  }
}

// Covers each quarter turn, text below, above and absent, and a wider module: step 2 makes the
// narrow bar 14 + 7 x 2 = 28 twips instead of 14.
TEST(BarcodeReadbackTest, TurnedWiderAndTextAboveStillDecode) {
  StockFolder folder(kStock, "Landscape", 5020, 2025);
  struct Case {
    int angle;
    uint32_t text_position, step;
  } cases[] = {{90, 2, 0}, {180, 1, 0}, {270, 0, 0}, {0, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ASSERT_EQ(NewLabel(kStock), kLabelsOk);
    // On a quarter turn the bar height is taken from the box's width, so the 900 twips move from
    // height to width.
    const bool turned = c.angle == 90 || c.angle == 270;
    const LabelsRect position =
        turned ? LabelsRect{400, 100, 900, 100000} : LabelsRect{400, 300, 100000, 900};
    ASSERT_EQ(AddBarcode(2, "TURN-1234", c.angle, position, c.text_position, c.step), kLabelsOk);
    EXPECT_EQ(ReadBack(folder), "CODE-128:TURN-1234\n");
  }
}

TEST(BarcodeReadbackTest, PostalCodesDrawBarsOfTheirSymbology) {
  StockFolder folder(kStock, "Landscape", 5020, 2025);
  struct Case {
    uint32_t type;
    const char* data;
  } cases[] = {{12, "12345"}, {18, "15400233-16-4-205"}, {19, "12345678901"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(NewLabel(kStock), kLabelsOk);
    // Text position 0 leaves out the text band, so the bars take the full 600 twips and the box
    // edges below can be exact.
    ASSERT_EQ(AddBarcode(c.type, c.data, 0, {400, 300, 100000, 600}, 0), kLabelsOk);
    Canvas canvas;
    ASSERT_EQ(canvas.Draw(), kLabelsOk);
    const labels_test::Box box = canvas.DarkBox(1004, 405);
    ASSERT_FALSE(box.empty());
    // At 5 twips to a pixel, 400 gives left 80 and 300 gives top 60; the height of 600 is 120
    // rows, 60 to 179.
    EXPECT_EQ(box.left, 80);
    EXPECT_EQ(box.top, 60);
    EXPECT_EQ(box.bottom, 179);
    // Bars, not a block: the middle row has gaps.
    int changes = 0;
    // Row 170 is low in the symbol, where POSTNET's short bars stand as well as its tall ones.
    // Each bar after the first adds two changes, so passing 20 takes at least 11 bars.
    for (int x = box.left; x < box.right; ++x)
      changes += (canvas.at(x, 170) == 0) != (canvas.at(x + 1, 170) == 0);
    EXPECT_GT(changes, 20);
  }
}

// EAN-13 carries digits only. Adding and drawing the object still succeed; the failed encoding
// just leaves the label blank.
TEST(BarcodeReadbackTest, DataTheSymbologyCannotCarryDrawsNothing) {
  StockFolder folder(kStock, "Landscape", 5020, 2025);
  ASSERT_EQ(NewLabel(kStock), kLabelsOk);
  ASSERT_EQ(AddBarcode(10, "NOT DIGITS", 0, {400, 300, 100000, 900}), kLabelsOk);
  Canvas canvas;
  ASSERT_EQ(canvas.Draw(), kLabelsOk);
  EXPECT_TRUE(canvas.DarkBox(1004, 405).empty());
}

}  // namespace
