// The exact calls the builder makes, against a recording stand-in for the label library
// whose drawing of the temporary object is known: changed pixels in columns 2..51 and rows
// 3..12 of a label drawn 540 x 144 pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "labelsvc/dymo_label_builder.h"
#include "tests/test_paths.h"

namespace {

// One recorded library call. Fields that do not apply to a call keep their defaults, and
// record_values holds different things for barcodes than for lines and rectangles.
struct Call {
  std::string what, kind, name;
  LabelsRect position{};
  int angle = 0;
  uint32_t foreground = 0, background = 0, flags = 0, mode = 0;
  std::string text, font;
  uint32_t record_values[4] = {};
};

Call Named(std::string what, std::string kind = "", std::string name = "") {
  Call call;
  call.what = std::move(what);
  call.kind = std::move(kind);
  call.name = std::move(name);
  return call;
}

// Global because the library's entry points are plain function pointers with no context argument
// to carry a recorder. SetUp empties it before each test and again after Prepare.
std::vector<Call> g_calls;
// Links the fakes: adding "Temp123" sets it, any deletion clears it, and FakeDrawLabel paints the
// temporary object only while it is set.
bool g_temporary_present = false;

int FakeSetShadow(int on) {
  g_calls.push_back(Named("SetShadow " + std::to_string(on)));
  return 0;
}
int FakeNewLabel(const char* stock) {
  g_calls.push_back(Named("NewLabel", "", stock));
  return 0;
}
// Copies the values out of the record during the call. The record is a local of the builder, which
// also changes a text's colours between the temporary and the final AddObject, so a kept pointer
// would show the wrong state.
int FakeAddObject(const char* kind, const char* name, LabelsRect position, int angle,
                  const void* record) {
  Call call = Named("AddObject", kind, name);
  call.position = position;
  call.angle = angle;
  if (call.kind == "TEXT") {
    const LabelsTextRecord& r = *static_cast<const LabelsTextRef*>(record)->record;
    call.foreground = r.foreground;
    call.background = r.background;
    call.flags = r.flags;
    call.mode = r.mode;
    call.text = r.text;
    call.font = r.font;
  } else if (call.kind == "LINE" || call.kind == "RECTANGLE") {
    // Takes the first 16 bytes as four 32-bit values, so the tests below depend on the field order
    // of the line and rectangle records.
    memcpy(call.record_values, record, sizeof call.record_values);
  } else if (call.kind == "BARCODE") {
    const auto& r = *static_cast<const LabelsBarcodeRecord*>(record);
    call.text = r.text;
    call.record_values[0] = r.text_position;
    call.record_values[1] = r.type;
    call.record_values[2] = r.bar_width_step;
    call.record_values[3] = r.rotation;
  }
  if (call.name == "Temp123") g_temporary_present = true;
  g_calls.push_back(call);
  return 0;
}
intptr_t FakeFindObject(const char* name) {
  g_calls.push_back(Named("FindObject", "", name));
  // An arbitrary nonzero handle; its return in "DeleteLabelObject 77" shows that the builder
  // deletes the object it has just looked up.
  return 77;
}
int FakeDeleteLabelObject(intptr_t handle) {
  g_calls.push_back(Named("DeleteLabelObject " + std::to_string(handle)));
  g_temporary_present = false;
  return 0;
}
// Drawings are not recorded, so measuring adds three calls to g_calls (add, find, delete) however
// often the label is drawn. The stride is in bytes and a pixel takes four, hence the division.
int FakeDrawLabel(const LabelsDrawTarget* target) {
  auto fill = [&](int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) target->pixels[y * (target->stride_bytes / 4) + x] = colour;
    }
  };
  // The label of 2700 x 720 twips at 5 twips per pixel, which gives 540 x 144.
  fill(0, 0, 540, 144, 0xFFFFFFFF);
  // This block starts at (2, 3) and is 50 x 10 pixels. The tests expect a measured 54 x 16, which
  // is 2 + 50 + 2 by 3 + 10 + 3, so moving the block changes their numbers too.
  if (g_temporary_present) fill(2, 3, 50, 10, 0xFF0000FF);
  return 0;
}
int FakePrintLabel(const char* printer, int a, int copies, int b) {
  g_calls.push_back(Named("PrintLabel " + std::string(printer) + " " + std::to_string(a) + " " +
                          std::to_string(copies) + " " + std::to_string(b)));
  return 0;
}

// Gives each test a builder with a prepared label and an empty call list. builder_ refers to sdk_
// and is therefore declared after it; it exists before SetUp assigns the fakes, which works
// because the entry points are looked up at call time.
class DymoBuilderCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_temporary_present = false;
    sdk_.SetShadow = FakeSetShadow;
    sdk_.NewLabel = FakeNewLabel;
    sdk_.AddObject = FakeAddObject;
    sdk_.FindObject = FakeFindObject;
    sdk_.DeleteLabelObject = FakeDeleteLabelObject;
    sdk_.DrawLabel = FakeDrawLabel;
    sdk_.PrintLabel = FakePrintLabel;
    // Exactly the size of the stock expected below, so the label size the builder stores agrees
    // with the 540 x 144 pixels that FakeDrawLabel paints.
    uint32_t width = 2700, height = 720;
    builder_.Prepare(dir_.path(), &width, &height);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].what, "SetShadow 0");
    EXPECT_EQ(g_calls[1].name, "30346 1/2 in x 1-7/8 in");
    // From here on index 0 is the first call made by the test itself.
    g_calls.clear();
  }

  DymoSdk sdk_;
  TempDir dir_;
  DymoLabelBuilder builder_{sdk_};
};

// A single call proves that no temporary object was added. The size stays at the unbounded 100000
// x 100000, as nothing was measured to replace it.
TEST_F(DymoBuilderCallsTest, UprightTextIsAddedWithoutMeasuring) {
  builder_.AddText({"title", "Hello", "DejaVu Sans 10", 100, 200, '0', 'N'});
  ASSERT_EQ(g_calls.size(), 1u);
  const Call& c = g_calls[0];
  EXPECT_EQ(c.kind, "TEXT");
  EXPECT_EQ(c.name, "title");
  EXPECT_EQ(std::tie(c.position.x, c.position.y, c.position.width, c.position.height),
            std::make_tuple(100, 200, 100000, 100000));
  EXPECT_EQ(c.angle, 0);
  EXPECT_EQ(c.text, "Hello");
  EXPECT_EQ(c.font, "DejaVu Sans 10");
  EXPECT_EQ(c.foreground, 0u);
  EXPECT_EQ(c.background, 0x10000000u);
  EXPECT_EQ(c.flags, 0x80000000u);
}

// The four calls are the temporary add, the lookup, the deletion and the final add. Deletion has
// to precede the final add, or the temporary text would remain on the label.
TEST_F(DymoBuilderCallsTest, TurnedTextIsMeasuredAsATemporaryObjectFirst) {
  builder_.AddText({"side", "Up", "DejaVu Sans 8", 1000, 500, '1', 'N'});
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0].name, "Temp123");
  EXPECT_EQ(std::tie(g_calls[0].position.x, g_calls[0].position.y, g_calls[0].position.width,
                     g_calls[0].position.height),
            std::make_tuple(0, 0, 100000, 100000));
  EXPECT_EQ(g_calls[0].angle, 90);
  EXPECT_EQ(g_calls[0].foreground, 0xFF0000u);
  EXPECT_EQ(g_calls[0].flags, 0x80000002u);
  EXPECT_EQ(g_calls[1].what, "FindObject");
  EXPECT_EQ(g_calls[1].name, "Temp123");
  EXPECT_EQ(g_calls[2].what, "DeleteLabelObject 77");
  // 54 x 16 pixels at 5 twips per pixel: 270 x 80 twips, hanging above y at 90 degrees.
  const Call& c = g_calls[3];
  EXPECT_EQ(c.name, "side");
  EXPECT_EQ(std::tie(c.position.x, c.position.y, c.position.width, c.position.height),
            std::make_tuple(1000, 420, 270, 80));
  EXPECT_EQ(c.foreground, 0u);
  EXPECT_EQ(c.background, 0x10000000u);
}

// Inverse text is measured even when upright. Its position stays at (50, 60), but the measured 270
// x 80 replaces the unbounded size, which would otherwise be the extent given for the black
// background.
TEST_F(DymoBuilderCallsTest, InverseTextIsMeasuredAndDrawnWhiteOnBlack) {
  builder_.AddText({"inv", "SALE", "", 50, 60, '0', 'R'});
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0].foreground, 0xFF0000u);
  const Call& c = g_calls[3];
  EXPECT_EQ(std::tie(c.position.x, c.position.y, c.position.width, c.position.height),
            std::make_tuple(50, 60, 270, 80));
  EXPECT_EQ(c.foreground, 0xFFFFFFu);
  EXPECT_EQ(c.background, 0u);
}

TEST_F(DymoBuilderCallsTest, TurnedBarcodeIsMeasuredWithItsHeightAcross) {
  // Template orientation 90 is the library's 270: measured at {0, 0, height, 100000}, then
  // placed left of x.
  builder_.AddBarcode({"12345", "", 1000, 500, 40, 900, '1', 'A'});
  ASSERT_EQ(g_calls.size(), 4u);
  const Call& temporary = g_calls[0];
  EXPECT_EQ(temporary.kind, "BARCODE");
  EXPECT_EQ(temporary.name, "Temp123");
  EXPECT_EQ(std::tie(temporary.position.width, temporary.position.height),
            std::make_tuple(900, 100000));
  EXPECT_EQ(temporary.angle, 270);
  const Call& c = g_calls[3];
  EXPECT_EQ(c.name, "BARCODE");
  // The measured width is taken off x, 1000 - 270 = 730, while y stays at 500.
  EXPECT_EQ(std::tie(c.position.x, c.position.y, c.position.width, c.position.height),
            std::make_tuple(730, 500, 270, 80));
  // Code93's empty DYMO cell: type 0; humen A: above (1); narrow 40 twips: step 3; angle
  // 270: no rotation flag.
  EXPECT_EQ(c.text, "12345");
  EXPECT_EQ(std::vector<uint32_t>(c.record_values, c.record_values + 4),
            (std::vector<uint32_t>{1, 0, 3, 0}));
}

// Three calls for three requests: lines and rectangles are added without measuring.
TEST_F(DymoBuilderCallsTest, ShapesAndPrint) {
  builder_.AddLine(100, 100, 100, 2000, 40);
  builder_.AddRectangle(10, 20, 110, 70);
  EXPECT_EQ(builder_.Print("DYMO_LW", 3), kSuccess);
  ASSERT_EQ(g_calls.size(), 3u);
  const Call& line = g_calls[0];
  EXPECT_EQ(line.kind, "LINE");
  // A vertical line from y 100 to 2000 is 2000 - 100 = 1900 long and gets width 1; the record's
  // first value repeats that length.
  EXPECT_EQ(std::tie(line.position.x, line.position.y, line.position.width, line.position.height),
            std::make_tuple(100, 100, 1, 1900));
  EXPECT_EQ(std::vector<uint32_t>(line.record_values, line.record_values + 4),
            (std::vector<uint32_t>{1900, 1, 3, 0}));
  const Call& box = g_calls[1];
  EXPECT_EQ(box.kind, "RECTANGLE");
  // The size is the difference of the corners: 110 - 10 = 100 and 70 - 20 = 50.
  EXPECT_EQ(std::tie(box.position.x, box.position.y, box.position.width, box.position.height),
            std::make_tuple(10, 20, 100, 50));
  EXPECT_EQ(std::vector<uint32_t>(box.record_values, box.record_values + 4),
            (std::vector<uint32_t>{0, 1, 0, 0}));
  // The copies travel as the third argument, between two zeros.
  EXPECT_EQ(g_calls[2].what, "PrintLabel DYMO_LW 0 3 0");
}

}  // namespace
