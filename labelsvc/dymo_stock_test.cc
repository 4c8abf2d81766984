/*
 * Checks the stock choice and the definition text against fixed expected values. The cases cover
 * exact sizes, ties, turned labels and sizes outside the table's range, and the definition tests
 * feed ChooseStock's result straight into LabelsDefinitionText, as the two are meant to be
 * chained.
 */
#include "labelsvc/dymo_stock.h"

#include <gtest/gtest.h>

namespace {

struct StockCase {
  uint32_t width, height;
  const char* stock;
  const char* orientation;
  uint32_t chosen_width, chosen_height;
};

TEST(DymoStockTest, ChoosesTheNearestStockAsItIsOrTurned) {
  // Sizes outside the table still get a stock, as there is no distance limit: for 0 x 0 the sum is
  // simply width plus height, 2880 for the 1440 square against 3420 for the first row.
  const StockCase cases[] = {
      // 1.875 x 0.5 inch, and the same turned.
      {2700, 720, "30346 1/2 in x 1-7/8 in", "Landscape", 2700, 720},
      {720, 2700, "30346 1/2 in x 1-7/8 in", "Portrait", 720, 2700},
      // Exactly between the first two rows (2700 and 2880 wide): the earlier row wins.
      {2790, 720, "30346 1/2 in x 1-7/8 in", "Landscape", 2700, 720},
      // A square stock turned is the same distance: Landscape, found first, stays.
      {1440, 1440, "11353 Multi-Purpose", "Landscape", 1440, 1440},
      {5700, 3100, "99014 Shipping", "Landscape", 5715, 3060},
      {3330, 5760, "30364 Name Badge Label", "Portrait", 3330, 5760},
      {0, 0, "11353 Multi-Purpose", "Landscape", 1440, 1440},
      {20000, 9000, "99019 Large Lever Arch", "Landscape", 10771, 3329},
  };
  for (const StockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const DymoStockChoice choice = ChooseStock(c.width, c.height);
    // Stops here on a null stock, because the next line dereferences it.
    ASSERT_NE(choice.stock, nullptr);
    EXPECT_STREQ(choice.stock->name, c.stock);
    EXPECT_STREQ(choice.orientation, c.orientation);
    EXPECT_EQ(choice.width, c.chosen_width);
    EXPECT_EQ(choice.height, c.chosen_height);
  }
}

// Compares addresses, not names. It also fails if two rows share a size, even turned, since the
// earlier row would then be chosen for both.
TEST(DymoStockTest, EveryStockIsChosenForItsOwnSize) {
  for (int i = 0; i < kDymoStockCount; ++i) {
    const DymoStock& stock = DymoStocks()[i];
    EXPECT_EQ(ChooseStock(stock.width, stock.height).stock, &stock) << stock.name;
  }
}

TEST(DymoStockTest, LabelsDefinitionTextIsExact) {
  EXPECT_EQ(LabelsDefinitionText(ChooseStock(2700, 720)),
            "[LABELS]\r\naaa=30346 1/2 in x 1-7/8 in\r\n\r\n[aaa]\r\nOrientation= Landscape\r\n"
            "Width= 2700\r\nHeight= 720\r\nStockType= Label\r\n"
            "Draw1 = RoundRect(0, 0, 2700, 720, 270, 270), Action(Add)\r\n");
  // A close turned choice: 5000 against 5040 and 1600 against 1581 give 59, while the 4950 x 1612
  // row gives 62. The text carries the stock's size, not the requested one.
  EXPECT_EQ(LabelsDefinitionText(ChooseStock(1600, 5000)),
            "[LABELS]\r\naaa=30252 Address\r\n\r\n[aaa]\r\nOrientation= Portrait\r\n"
            "Width= 1581\r\nHeight= 5040\r\nStockType= Label\r\n"
            "Draw1 = RoundRect(0, 0, 1581, 5040, 270, 270), Action(Add)\r\n");
}

}  // namespace
