// The library through its C entry points: binding by name, the current label, find and
// delete by name, and what DrawLabel puts on the pixels.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/tests/label_fixtures.h"
#include "tests/picture_files.h"
#include "tests/test_paths.h"

namespace {

using labels_test::Box;
using labels_test::Canvas;
using labels_test::StockFolder;

// A label of 2700 x 720 twips therefore covers 540 x 144 pixels.
constexpr int kTwipsPerPixel = 1440 / kLabelsScreenDpi;  // 5

TEST(LabelLibraryTest, ExportsAllTwentyNineNamesAndTheUnusedOnesSayNotSupported) {
  // The built library is opened by path and its names are looked up as a caller binding at run
  // time would, so a function that exists but is not exported fails here.
  void* library = dlopen(BinPath("liblabels.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const char* working[] = {"PrintLabel", "DrawLabel",  "SetShadow",        "NewLabel",
                           "AddObject",  "FindObject", "DeleteLabelObject"};
  const char* unsupported[] = {"ReadLabelFile",
                               "WriteLabelFile",
                               "Output",
                               "OutputXY",
                               "SetZoom",
                               "GetLabelInfo",
                               "GetLabelNames",
                               "IsModified",
                               "SetModified",
                               "EnumLabelObjects",
                               "EnumVariableObjects",
                               "WhichObject",
                               "ObjectsAt",
                               "CopyToClipboard",
                               "PasteFromClipboard",
                               "BringObjectToFront",
                               "SendObjectToBack",
                               "SetAttributesEx",
                               "GetAttributesEx",
                               "GetInfo",
                               "SetInfo",
                               "ValidateBarCode"};
  for (const char* name : working) EXPECT_NE(dlsym(library, name), nullptr) << name;
  for (const char* name : unsupported) {
    // The entries are called with no arguments, so their answer must not depend on any.
    auto* entry = reinterpret_cast<int (*)()>(dlsym(library, name));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry(), kLabelsNotSupported) << name;
  }
  // Nothing else leaks out of the library (the renderer's internals stay hidden).
  EXPECT_EQ(dlsym(library, "_ZN6labels9FindStockESt17basic_string_viewIcSt11char_traitsIcEES3_"),
            nullptr);
  dlclose(library);
}

TEST(LabelLibraryTest, WithoutAStockThereIsNoLabel) {
  TempDir dir;
  StockFolder folder("11353 Multi-Purpose", "Landscape", 1440, 1440);
  // The failed NewLabel leaves no current label, which is what the calls below depend on.
  EXPECT_EQ(NewLabel("30252 Address"), kLabelsNoLabel);  // not in Labels.def
  EXPECT_EQ(labels_test::AddText("a", {0, 0, 100000, 100000}, 0, "x"), kLabelsNoLabel);
  EXPECT_EQ(FindObject("a"), 0);
  Canvas canvas;
  EXPECT_EQ(canvas.Draw(), kLabelsNoLabel);
  // DrawLabel returned before touching the buffer, so the pixel still has its initial zero.
  EXPECT_EQ(canvas.raw(0, 0), 0u);
  EXPECT_EQ(PrintLabel("any", 0, 1, 0), kLabelsNoLabel);
}

TEST(LabelLibraryTest, RefusesUnknownKindsAnglesAndBarcodeTypes) {
  StockFolder folder("11353 Multi-Purpose", "Landscape", 1440, 1440);
  ASSERT_EQ(NewLabel("11353 Multi-Purpose"), kLabelsOk);
  // The record is valid, so the first two refusals can only come from the kind and from the angle.
  const LabelsRectangleRecord rectangle{0, 1, {0, 0}};
  EXPECT_EQ(AddObject("CIRCLE", "c", {0, 0, 10, 10}, 0, &rectangle), kLabelsBadArgument);
  EXPECT_EQ(AddObject("RECTANGLE", "r", {0, 0, 10, 10}, 45, &rectangle), kLabelsBadArgument);
  EXPECT_EQ(AddObject("RECTANGLE", "r", {0, 0, 10, 10}, 0, nullptr), kLabelsBadArgument);
  LabelsBarcodeRecord barcode{};
  strcpy(barcode.text, "123");
  barcode.type = 6;  // no symbology has that number
  EXPECT_EQ(AddObject("BARCODE", "b", {0, 0, 100000, 500}, 0, &barcode), kLabelsBadArgument);
  // A refused object must not stay on the label under its name.
  EXPECT_EQ(FindObject("c"), 0);
  EXPECT_EQ(FindObject("r"), 0);
  EXPECT_EQ(FindObject("b"), 0);
}

TEST(LabelLibraryTest, DrawsTheLabelWhiteFromTheOriginAndLeavesTheRestBlack) {
  StockFolder folder("30346 1/2 in x 1-7/8 in", "Landscape", 2700, 720);
  ASSERT_EQ(NewLabel("30346 1/2 in x 1-7/8 in"), kLabelsOk);
  Canvas canvas;
  ASSERT_EQ(canvas.Draw(), kLabelsOk);
  // At 5 twips to a pixel, 2700 x 720 twips end at pixel (539, 143). Column 540 and row 144 are
  // the first outside and must stay untouched.
  EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(539, 143), 0xFFFFFFu);
  EXPECT_EQ(canvas.raw(540, 0), 0u);
  EXPECT_EQ(canvas.raw(0, 144), 0u);
  EXPECT_EQ(canvas.raw(1999, 1999), 0u);
  // Within the label's own area nothing is dark, as it has no objects yet.
  EXPECT_TRUE(canvas.DarkBox(540, 144).empty());
}

TEST(LabelLibraryTest, FindsAndDeletesObjectsByName) {
  StockFolder folder("30252 Address", "Landscape", 5040, 1581);
  ASSERT_EQ(NewLabel("30252 Address"), kLabelsOk);
  ASSERT_EQ(labels_test::AddText("first", {100, 100, 100000, 100000}, 0, "First"), kLabelsOk);
  // This drawing, with only the first object on the label, is the reference for the comparison at
  // the end.
  Canvas without_temp;
  ASSERT_EQ(without_temp.Draw(), kLabelsOk);

  // The temporary object goes between two others, so deleting it must not disturb its neighbours
  // on either side.
  ASSERT_EQ(labels_test::AddText("Temp123", {100, 600, 100000, 100000}, 0, "Temporary"), kLabelsOk);
  ASSERT_EQ(labels_test::AddText("last", {2000, 100, 100000, 100000}, 0, "Last"), kLabelsOk);
  const intptr_t temp = FindObject("Temp123");
  ASSERT_NE(temp, 0);
  EXPECT_NE(FindObject("first"), temp);
  EXPECT_EQ(FindObject("temp123"), 0);  // names compare exactly
  EXPECT_EQ(DeleteLabelObject(temp), kLabelsOk);
  EXPECT_EQ(FindObject("Temp123"), 0);
  // A handle already deleted is refused, not matched to another object.
  EXPECT_EQ(DeleteLabelObject(temp), kLabelsNotFound);

  // What is left is exactly the first and the last object.
  ASSERT_EQ(DeleteLabelObject(FindObject("last")), kLabelsOk);
  // Drawing again after the deletions also shows that no ink of the removed objects survives from
  // one drawing to the next.
  Canvas after;
  ASSERT_EQ(after.Draw(), kLabelsOk);
  EXPECT_TRUE(after.DiffBox(without_temp).empty());
}

// Draws a temporary text at the origin, as the service measures it, and returns the box of
// the pixels it changed.
Box MeasureAtOrigin(int angle, const char* text, uint32_t foreground) {
  // Comparing a drawing before the text with one after it keeps anything already on the label out
  // of the measurement.
  Canvas before, after;
  EXPECT_EQ(before.Draw(), kLabelsOk);
  EXPECT_EQ(labels_test::AddText("Temp123", {0, 0, 100000, 100000}, angle, text, "DejaVu Sans 14",
                                 foreground),
            kLabelsOk);
  EXPECT_EQ(after.Draw(), kLabelsOk);
  // The text is removed again so that it is not in the drawings the caller makes next.
  EXPECT_EQ(DeleteLabelObject(FindObject("Temp123")), kLabelsOk);
  return after.DiffBox(before);
}

TEST(LabelLibraryTest, TurnedTextDrawsItsBoxFromThePositionGiven) {
  StockFolder folder("30374 Appointment Card", "Landscape", 5040, 2880);
  for (int angle : {0, 90, 180, 270}) {
    SCOPED_TRACE(angle);
    // Each angle starts on a new label, so the text placed in the previous pass is not in the way.
    ASSERT_EQ(NewLabel("30374 Appointment Card"), kLabelsOk);
    const Box measured = MeasureAtOrigin(angle, "Hello 42", 0xFF0000);
    ASSERT_FALSE(measured.empty());
    // The turned box starts at the origin (antialiasing may leave the first pixel blank).
    EXPECT_LE(measured.left, 1);
    EXPECT_LE(measured.top, 1);
    // "Hello 42" is wider than it is high when upright or upside down, and higher than wide after
    // a quarter turn.
    const bool upright = angle == 0 || angle == 180;
    const int across = measured.right - measured.left, down = measured.bottom - measured.top;
    EXPECT_EQ(upright, across > down);

    // Placed at (x, y) the same text draws the same box moved by (x, y) (give or take a
    // pixel of antialiasing).
    const int x = 1000, y = 800;
    // The box edges are inclusive. The width is the ink plus a margin equal to the left gap on
    // both sides: with left 1 and right 80, that is 80 + 2 = 82 pixels, or 410 twips.
    const int w = (measured.right + measured.left + 1) * kTwipsPerPixel;
    const int h = (measured.bottom + measured.top + 1) * kTwipsPerPixel;
    Canvas empty_label;
    ASSERT_EQ(empty_label.Draw(), kLabelsOk);
    ASSERT_EQ(labels_test::AddText("t", {x, y, w, h}, angle, "Hello 42", "DejaVu Sans 14"),
              kLabelsOk);
    Canvas placed;
    ASSERT_EQ(placed.Draw(), kLabelsOk);
    const Box box = placed.DiffBox(empty_label);
    // 1000 and 800 twips move the box by 200 and 160 pixels.
    EXPECT_NEAR(box.left, measured.left + x / kTwipsPerPixel, 1);
    EXPECT_NEAR(box.top, measured.top + y / kTwipsPerPixel, 1);
    EXPECT_NEAR(box.right, measured.right + x / kTwipsPerPixel, 1);
    EXPECT_NEAR(box.bottom, measured.bottom + y / kTwipsPerPixel, 1);
  }
}

TEST(LabelLibraryTest, InverseTextIsWhiteOnABlackBox) {
  StockFolder folder("30252 Address", "Landscape", 5040, 1581);
  ASSERT_EQ(NewLabel("30252 Address"), kLabelsOk);
  // The last two arguments are the text colour, white, and the background, black.
  ASSERT_EQ(labels_test::AddText("inv", {500, 300, 1500, 400}, 0, "SALE", "DejaVu Sans Bold 12",
                                 0xFFFFFF, 0),
            kLabelsOk);
  Canvas canvas;
  ASSERT_EQ(canvas.Draw(), kLabelsOk);
  // The search stops at the label's 1008 x 316 pixels (5040 and 1581 twips divided by 5), because
  // the canvas beyond is black and would count as dark.
  const Box box = canvas.DarkBox(1008, 316);
  // The object's box of 1500 x 400 twips at (500, 300) is 300 x 80 pixels at (100, 60), so its
  // last pixel is (399, 139).
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.top, 60);
  EXPECT_EQ(box.right, 399);
  EXPECT_EQ(box.bottom, 139);
  int white_inside = 0;
  for (int y = 60; y < 140; ++y) {
    for (int x = 100; x < 400; ++x) white_inside += canvas.at(x, y) == 0xFFFFFFu;
  }
  // A low bar out of 24000 pixels: it proves that letters are there without depending on their
  // exact shapes.
  EXPECT_GT(white_inside, 100);  // the letters
}

TEST(LabelLibraryTest, DrawsLinesRectanglesAndPictures) {
  TempDir pictures;
  // An 8 x 2 picture, bottom-up, palette black then white: top row all black (index 0),
  // bottom row alternating 0xAA = white, black, white, black, ...
  const std::string bmp = MakeMonoBmp(8, 2, {std::string(1, '\x00'), "\xAA"});
  WriteFileOrDie(pictures.File("p.bmp"), bmp);

  StockFolder folder("30374 Appointment Card", "Landscape", 5040, 2880);
  ASSERT_EQ(NewLabel("30374 Appointment Card"), kLabelsOk);
  // The object's box is 1 twip wide, yet 10 pixels are expected below, so the thickness must come
  // from this record and not from the box.
  const LabelsLineRecord line{1900, 1, 3, 0};
  ASSERT_EQ(AddObject("LINE", "LINE", {100, 100, 1, 1900}, 0, &line), kLabelsOk);
  const LabelsRectangleRecord rectangle{0, 1, {0, 0}};
  ASSERT_EQ(AddObject("RECTANGLE", "RECTANGLE", {1000, 500, 1000, 500}, 0, &rectangle), kLabelsOk);
  LabelsGraphicRecord graphic{};
  // Copying one byte less than the array holds leaves the zeroed last byte in place, so the path
  // is terminated even when cut.
  strncpy(graphic.path, pictures.File("p.bmp").c_str(), sizeof graphic.path - 1);
  ASSERT_EQ(AddObject("GRAPHIC", "GRAPHIC", {3000, 500, 8 * 50, 2 * 50}, 0, &graphic), kLabelsOk);
  Canvas canvas;
  ASSERT_EQ(canvas.Draw(), kLabelsOk);

  // The line: 50 twips (class 3) by 1900 twips from (100, 100), i.e. pixels 20..29 x 20..399.
  const Box line_box = canvas.DarkBox(200, 576);
  EXPECT_EQ(line_box.left, 20);
  EXPECT_EQ(line_box.top, 20);
  EXPECT_EQ(line_box.right, 29);
  EXPECT_EQ(line_box.bottom, 399);
  // The rectangle: an outline 15 twips (3 pixels) thick inside 200 x 100 pixels at (200, 100).
  EXPECT_EQ(canvas.at(200, 100), 0u);
  // This is the outline's far corner: 200 + 200 - 1 and 100 + 100 - 1.
  EXPECT_EQ(canvas.at(399, 199), 0u);
  // Columns 200 to 202 are the left edge and 203 is the first inside. The next two checks show
  // that the middle is not filled and that nothing is drawn past the right edge.
  EXPECT_EQ(canvas.at(202, 150), 0u);
  EXPECT_EQ(canvas.at(203, 150), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(300, 150), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(400, 150), 0xFFFFFFu);
  // The picture: each bitmap pixel is 10 x 10 screen pixels from (600, 100).
  for (int column = 0; column < 8; ++column) {
    // Samples are taken 5 pixels into each 10-pixel square, away from its edges.
    EXPECT_EQ(canvas.at(605 + 10 * column, 105), 0u) << column;  // top row black
    EXPECT_EQ(canvas.at(605 + 10 * column, 115), column % 2 == 0 ? 0xFFFFFFu : 0u) << column;
  }
}

// Draws a 30374 label holding one picture, from `file`, in an 80 x 20 pixel box at (600, 100).
void DrawPicture(const std::string& file, Canvas* canvas) {
  TempDir pictures;
  // The name has no extension, so the format has to be recognised from the file's content.
  WriteFileOrDie(pictures.File("p"), file);
  StockFolder folder("30374 Appointment Card", "Landscape", 5040, 2880);
  ASSERT_EQ(NewLabel("30374 Appointment Card"), kLabelsOk);
  LabelsGraphicRecord graphic{};
  strncpy(graphic.path, pictures.File("p").c_str(), sizeof graphic.path - 1);
  ASSERT_EQ(AddObject("GRAPHIC", "GRAPHIC", {3000, 500, 400, 100}, 0, &graphic), kLabelsOk);
  // The label holds the picture by path, so it is drawn here while its folder still exists. A
  // failed assertion leaves only this helper; the calling test carries on.
  ASSERT_EQ(canvas->Draw(), kLabelsOk);
}

TEST(LabelLibraryTest, APictureFileLargerThanItsPictureIsNotReadAndDrawsNothing) {
  const std::string bmp = EncodeBmp(TestPixels::FromRows({"1111", "1111"}), 1);
  TempDir pictures;
  // The second pass draws the same picture at its normal size, proving that the first pass was
  // blank because of the file's length and not for some other reason.
  for (bool huge : {true, false}) {
    WriteFileOrDie(pictures.File("p.bmp"), bmp);
    // 3 GiB after a 4 x 2 picture's header: read whole it would take 3 GiB of memory.
    if (huge) {
      // Extending a file this way normally leaves a hole, so the test does not write 3 GiB to
      // disk.
      ASSERT_EQ(truncate(pictures.File("p.bmp").c_str(), std::int64_t{3} << 30), 0);
    }
    StockFolder folder("30374 Appointment Card", "Landscape", 5040, 2880);
    ASSERT_EQ(NewLabel("30374 Appointment Card"), kLabelsOk);
    LabelsGraphicRecord graphic{};
    strncpy(graphic.path, pictures.File("p.bmp").c_str(), sizeof graphic.path - 1);
    ASSERT_EQ(AddObject("GRAPHIC", "GRAPHIC", {3000, 500, 400, 100}, 0, &graphic), kLabelsOk);
    Canvas canvas;
    // A picture that is not read is no error: the drawing still succeeds, without it.
    ASSERT_EQ(canvas.Draw(), kLabelsOk);
    EXPECT_EQ(canvas.DarkBox(1008, 576).empty(), huge);
  }
}

TEST(LabelLibraryTest, EveryPictureFormatDrawsAlikeAndGreyIsDithered) {
  const TestPixels logo = TestPixels::FromRows({"11110000", "10100101"});
  Canvas want;
  DrawPicture(EncodeBmp(logo, 1), &want);
  // Guards the comparisons below: if no format drew anything, blank canvases would all agree. Both
  // rows start with a dark pixel, so ink begins at the box's left edge.
  EXPECT_EQ(want.DarkBox(1008, 576).left, 600);
  for (const std::string& file : {EncodeBmp(logo, 8), EncodeBmp(logo, 24, true), EncodePng(logo)}) {
    Canvas got;
    DrawPicture(file, &got);
    // The file size is printed to tell which encoding differed.
    EXPECT_TRUE(got.DiffBox(want).empty()) << file.size();
  }

  TestPixels grey;
  grey.width = 4;
  grey.height = 1;
  // 0x40 is 64 of 255, so about three quarters of the dots should come out black.
  grey.argb.assign(4, 0xFF404040);  // a quarter white
  Canvas dithered;
  DrawPicture(EncodePng(grey), &dithered);
  int dark = 0;
  // The loops cover the picture's whole box, 80 x 20 = 1600 pixels.
  for (int y = 100; y < 120; ++y) {
    for (int x = 600; x < 680; ++x) {
      const uint32_t c = dithered.at(x, y);
      EXPECT_TRUE(c == 0 || c == 0xFFFFFFu) << x << "," << y;  // dots, never grey
      dark += c == 0;
    }
  }
  // The tolerance accepts 1152 to 1248 dark pixels, so the share of black is tested but not the
  // dither's exact pattern.
  EXPECT_NEAR(dark / 1600.0, 0.75, 0.03);
}

}  // namespace
