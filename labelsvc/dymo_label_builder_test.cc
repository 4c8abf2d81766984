// The builder against the real label library: what lands on the label's pixels.
#include "labelsvc/dymo_label_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_paths.h"

namespace {

class DymoLabelBuilderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(library_.Bind(&sdk_), kSuccess); }

  // The dark pixels' box within the label (5 twips per pixel at the library's screen dpi).
  struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
  };
  Box DarkBox(uint32_t width_twips, uint32_t height_twips) {
    pixels_.assign(2000 * 2000, 0);
    const LabelsDrawTarget target{pixels_.data(), 2000, 2000, 8000};
    EXPECT_EQ(sdk_.DrawLabel(&target), kLabelsOk);
    Box box;
    for (int y = 0; y < static_cast<int>(height_twips / 5); ++y) {
      for (int x = 0; x < static_cast<int>(width_twips / 5); ++x) {
        const uint32_t p = pixels_[y * 2000 + x];
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128) continue;
        if (box.left < 0) box = {x, y, x, y};
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
    return box;
  }

  DymoLibrary library_{BinPath(kDymoLibraryFile)};
  DymoSdk sdk_;
  TempDir dir_;
  std::vector<uint32_t> pixels_;
};

TEST_F(DymoLabelBuilderTest, PreparesTheNearestStockThroughLabelsDef) {
  DymoLabelBuilder builder(sdk_);
  uint32_t width = 2690, height = 730;
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  builder.Prepare(dir_.path(), &width, &height);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(width, 2700u);
  EXPECT_EQ(height, 720u);
  EXPECT_EQ(ReadFileOrEmpty(dir_.File("Labels.def")).substr(0, 36),
            "[LABELS]\r\naaa=30346 1/2 in x 1-7/8 i");
  // The label exists (the library found the stock), and the current folder is unchanged.
  std::vector<uint32_t> pixels(2000 * 2000, 0);
  const LabelsDrawTarget target{pixels.data(), 2000, 2000, 8000};
  EXPECT_EQ(sdk_.DrawLabel(&target), kLabelsOk);
  EXPECT_NE(pixels[0], 0u);
}

TEST_F(DymoLabelBuilderTest, TurnedTextHangsFromTheTemplatePoint) {
  // At 90 degrees the text reads upwards from (x, y): its box lies right of x, above y.
  struct Case {
    char orientation;
    bool left_of_x, above_y;
  } cases[] = {{'0', false, false}, {'1', false, true}, {'2', true, true}, {'3', false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    DymoLabelBuilder builder(sdk_);
    uint32_t width = 5040, height = 2880;
    builder.Prepare(dir_.path(), &width, &height);
    builder.AddText({"t", "Hello 42", "DejaVu Sans 14", 2000, 1500, c.orientation, 'N'});
    const Box box = DarkBox(width, height);
    ASSERT_GE(box.left, 0);
    // x = 2000 twips is pixel 400, y = 1500 twips pixel 300; the sum rule's margin and
    // antialiasing leave a pixel or two.
    if (c.left_of_x) {
      EXPECT_NEAR(box.right, 399, 2);
    } else {
      EXPECT_NEAR(box.left, 400, 2);
    }
    if (c.above_y) {
      EXPECT_NEAR(box.bottom, 299, 2);
    } else {
      EXPECT_NEAR(box.top, 300, 2);
    }
    EXPECT_EQ(sdk_.FindObject("Temp123"), 0);
    EXPECT_NE(sdk_.FindObject("t"), 0);
  }
}

TEST_F(DymoLabelBuilderTest, InverseTextFillsItsMeasuredBox) {
  DymoLabelBuilder builder(sdk_);
  uint32_t width = 5040, height = 1581;
  builder.Prepare(dir_.path(), &width, &height);
  builder.AddText({"inv", "SALE", "DejaVu Sans Bold 16", 1000, 500, '0', 'R'});
  const Box box = DarkBox(width, height);
  EXPECT_EQ(box.left, 200);
  EXPECT_EQ(box.top, 100);
  EXPECT_GT(box.right - box.left, 40);
}

TEST_F(DymoLabelBuilderTest, TurnedBarcodeHangsFromTheTemplatePoint) {
  DymoLabelBuilder builder(sdk_);
  uint32_t width = 5040, height = 2880;
  builder.Prepare(dir_.path(), &width, &height);
  // Template orientation 90 (clockwise) is the library's 270: left of x, below y.
  builder.AddBarcode({"12345", "2", 3000, 500, 14, 900, '1', 'N'});
  const Box box = DarkBox(width, height);
  EXPECT_NEAR(box.right, 599, 2);
  EXPECT_NEAR(box.top, 100, 2);
  EXPECT_NEAR(box.right - box.left + 1, 180, 2);  // the bar height across
}

// The library as the measurement always drew with it: every drawing of the whole label.
// Drawn on a target whose row length changes with each call, which the library has no
// earlier drawing of.
int (*g_draw_label)(const LabelsDrawTarget*) = nullptr;
int DrawLabelInFull(const LabelsDrawTarget* target) {
  static int call = 0;
  const int stride = target->width + 1 + (++call % 2);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(stride) * target->height);
  for (int y = 0; y < target->height; ++y) {
    std::copy_n(target->pixels + y * (target->stride_bytes / 4), target->width,
                pixels.data() + y * stride);
  }
  const LabelsDrawTarget full{pixels.data(), target->width, target->height, stride * 4};
  const int result = g_draw_label(&full);
  for (int y = 0; y < target->height; ++y) {
    std::copy_n(pixels.data() + y * stride, target->width,
                target->pixels + y * (target->stride_bytes / 4));
  }
  return result;
}

// Where the builder put each object: the sizes it measured decide it.
std::vector<std::string> g_placed;
int (*g_add_object)(const char*, const char*, LabelsRect, int, const void*) = nullptr;
int RecordAddObject(const char* kind, const char* name, LabelsRect p, int angle,
                    const void* record) {
  g_placed.push_back(std::string(kind) + " " + name + " " + std::to_string(p.x) + "," +
                     std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
                     std::to_string(p.height) + " " + std::to_string(angle));
  return g_add_object(kind, name, p, angle, record);
}

TEST_F(DymoLabelBuilderTest, ManyTurnedTextsMeasureAsWhenTheWholeLabelIsDrawnEachTime) {
  g_draw_label = sdk_.DrawLabel;
  g_add_object = sdk_.AddObject;
  DymoSdk full_sdk = sdk_;
  full_sdk.DrawLabel = DrawLabelInFull;
  std::vector<std::string> placed[2];
  for (int pass = 0; pass < 2; ++pass) {
    DymoSdk sdk = pass == 0 ? full_sdk : sdk_;
    sdk.AddObject = RecordAddObject;
    g_placed.clear();
    DymoLabelBuilder builder(sdk);
    uint32_t width = 5040, height = 2880;
    builder.Prepare(dir_.path(), &width, &height);
    builder.AddRectangle(40, 40, 5000, 2840);
    // Turned, upside-down and inverse texts and turned barcodes; the first ones lie at the
    // origin, where each later one is measured, so the measurements see them.
    for (int i = 0; i < 60; ++i) {
      const uint32_t x = i < 6 ? 30 * i : 300 + (i % 12) * 390;
      const uint32_t y = i < 6 ? 20 * i : 400 + (i / 12) * 480;
      if (i % 10 == 9) {
        builder.AddBarcode({std::to_string(10000 + i), "2", x, y, 14, 300, "123"[i % 3], 'N'});
        continue;
      }
      builder.AddText({"t" + std::to_string(i), "Price " + std::to_string(i) + ",95",
                       i % 2 ? "DejaVu Sans 9" : "DejaVu Sans Bold 12", x, y, "1230"[i % 4],
                       i % 7 == 3 ? 'R' : 'N'});
    }
    placed[pass] = g_placed;
  }
  EXPECT_EQ(placed[1], placed[0]);
  const auto measured = std::count_if(placed[1].begin(), placed[1].end(), [](const std::string& p) {
    return p.find(" Temp123 ") != std::string::npos;
  });
  EXPECT_EQ(measured, 50);  // all but the upright texts that are not inverse
}

}  // namespace
