#include "labelsvc/dymo_pixel_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Windows measurement finds the box in the exclusive-or of the two drawings, the Linux
// one by comparing them: both give the same box for the same change.
TEST(DymoPixelBoxTest, MarkedBoxMatchesTheChangedBox) {
  struct Case {
    int x, y, w, h;  // the changed block; w == 0 changes nothing
    uint32_t width, height;
  };
  const Case cases[] = {
      {2, 3, 50, 10, 54, 16},  // 51 + 2 + 1 by 12 + 3 + 1
      {0, 0, 0, 0, 1, 1},      // nothing changed
      {0, 0, 5, 1, 5, 1},      // only the first row: no bottom row below it
      {10, 0, 1, 20, 21, 20},  // one column
  };
  constexpr uint32_t kStride = 64, kWidth = 60, kHeight = 30;
  for (const Case& c : cases) {
    std::vector<uint32_t> before(kStride * kHeight, 0xFFFFFF), after = before, marks(before.size());
    for (int y = c.y; y < c.y + c.h; ++y) {
      for (int x = c.x; x < c.x + c.w; ++x) after[y * kStride + x] = 0xFF0000;
    }
    for (size_t i = 0; i < marks.size(); ++i) marks[i] = before[i] ^ after[i];
    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ChangedPixelSize(before.data(), after.data(), kStride, kWidth, kHeight, &w1, &h1);
    MarkedPixelSize(marks.data(), kStride, kWidth, kHeight, &w2, &h2);
    EXPECT_EQ(w1, c.width) << c.x << "," << c.y;
    EXPECT_EQ(h1, c.height) << c.x << "," << c.y;
    EXPECT_EQ(w2, c.width) << c.x << "," << c.y;
    EXPECT_EQ(h2, c.height) << c.x << "," << c.y;
  }
}

TEST(DymoPixelBoxTest, LabelExtentIsTheFirstBlankRowAndColumn) {
  constexpr uint32_t kSize = 100;
  std::vector<uint32_t> pixels(kSize * kSize, 0);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 70; ++x) pixels[y * kSize + x] = 0xFFFFFF;
  }
  uint32_t width = 7, height = 7;
  LabelPixelExtent(pixels.data(), kSize, &width, &height);
  EXPECT_EQ(width, 70u);
  EXPECT_EQ(height, 30u);
  // A drawing that fills the bitmap keeps the sizes measured before.
  std::fill(pixels.begin(), pixels.end(), 1);
  LabelPixelExtent(pixels.data(), kSize, &width, &height);
  EXPECT_EQ(width, 70u);
  EXPECT_EQ(height, 30u);
}

}  // namespace
