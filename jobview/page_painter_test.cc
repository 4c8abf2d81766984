// Pixels of small pages: text, lines, graphics and cuts land where the job says.
#include "jobview/page_painter.h"

#include <gtest/gtest.h>

#include "jobview/epl2_parser.h"
#include "jobview/escpos_parser.h"

namespace jobview {
namespace {

using namespace std::string_literals;

// Starts inside out, so the first black dot sets all four sides. A picture without black leaves
// right and bottom at -1.
struct DarkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

DarkBox FindDark(const GreyImage& image) {
  DarkBox box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!image.Black(x, y)) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The two commands put before each job give a label 200 dots wide and 120 long, so coordinates in
// the tests must stay inside that.
GreyImage PaintEpl2(const std::string& job) {
  const ParseResult result = ParseEpl2("q200\r\nQ120,24\r\n" + job);
  EXPECT_TRUE(result.ok) << result.error.message;
  return PaintPage(result.page);
}

TEST(PagePainterTest, TextStaysInsideItsCells) {
  const GreyImage image = PaintEpl2("A50,60,0,4,1,1,N,\"HH\"\r\n");  // font 4: 16 x 24
  const DarkBox box = FindDark(image);
  EXPECT_GE(box.left, 50);
  // The right side is inclusive: the two cells cover x 50 to 81, and 82 is already outside.
  EXPECT_LT(box.right, 50 + 2 * 16);
  EXPECT_GE(box.top, 60);
  EXPECT_LT(box.bottom, 60 + 24);
  // A single 16-dot cell spans at most 15 from its first to its last dot, so only ink from both
  // cells can pass this.
  EXPECT_GT(box.right - box.left, 16);  // both letters drawn
}

TEST(PagePainterTest, ReverseTextIsWhiteOnABlackCell) {
  const GreyImage image = PaintEpl2("A10,10,0,2,1,1,R,\"I\"\r\n");  // font 2: 12 x 16
  // The cell covers x 10 to 21 and y 10 to 25. Two opposite corners must be black and the first
  // dot to its right white.
  EXPECT_TRUE(image.Black(10, 10));
  EXPECT_TRUE(image.Black(21, 25));
  EXPECT_FALSE(image.Black(22, 10));
  // The letter shows only as white dots within the cell; a solid black cell would pass the corner
  // checks but fail this count.
  int white_inside = 0;
  for (int y = 10; y < 26; ++y) {
    for (int x = 10; x < 22; ++x) white_inside += !image.Black(x, y);
  }
  EXPECT_GT(white_inside, 0);
}

TEST(PagePainterTest, LinesBoxesAndGraphicsAreExactDots) {
  // LO blackens x 10 to 29 on rows 10 to 12, and LE then flips x 10 to 14 on row 10, so it must
  // follow LO. The graphic is one byte on one row: 0x7F is 0111 1111, which leaves just its first
  // dot black.
  const GreyImage image =
      PaintEpl2("LO10,10,20,3\r\nX50,50,2,80,70\r\nLE10,10,5,1\r\nGW100,100,1,1,\x7F\r\n"s);
  EXPECT_TRUE(image.Black(10, 12));
  EXPECT_FALSE(image.Black(10, 10));  // inverted by LE
  EXPECT_TRUE(image.Black(15, 10));
  EXPECT_FALSE(image.Black(30, 11));
  EXPECT_TRUE(image.Black(50, 50));
  // The box's end point 80,70 is exclusive, so its last corner dot is 79,69.
  EXPECT_TRUE(image.Black(79, 69));
  EXPECT_FALSE(image.Black(60, 60));
  EXPECT_TRUE(image.Black(100, 100));  // the graphic's first bit is 0: black
  EXPECT_FALSE(image.Black(101, 100));
}

TEST(PagePainterTest, ReceiptTextAndCutLandOnTheirLines) {
  // The literal is split after the escape byte because a hex escape would swallow the following
  // "a" as another digit. The s suffix keeps the final zero byte, which is the argument of the cut
  // command.
  const ParseResult result = ParseEscPos(
      "\n\x1B"
      "a\x01"
      "WW\n\x1DV\x00"s,
      ReceiptPaper{203, 80});
  ASSERT_TRUE(result.ok);
  const GreyImage image = PaintPage(result.page);
  // Second line (y 30..54), two cells centred on 576 dots: x 276..300.
  DarkBox text;
  // Stops at row 60, where two lines of 30 dots end: the cut line drawn there would stretch the
  // box over the page. The left edge comes from (576 - 24) / 2 = 276.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!image.Black(x, y)) continue;
      text.left = std::min(text.left, x), text.right = std::max(text.right, x);
      text.top = std::min(text.top, y), text.bottom = std::max(text.bottom, y);
    }
  }
  EXPECT_GE(text.left, 276);
  EXPECT_LT(text.right, 300);
  EXPECT_GE(text.top, 30);
  EXPECT_LE(text.bottom, 54);
  EXPECT_TRUE(image.Black(0, 60));  // the cut line
}

TEST(PagePainterTest, DoubleWidthGlyphsFillTheirWideCells) {
  const ParseResult result = ParseEscPos("\x1B!\x20MM\n"s);  // two cells of 24 x 24
  ASSERT_TRUE(result.ok);
  const DarkBox box = FindDark(PaintPage(result.page));
  EXPECT_GE(box.left, 0);
  EXPECT_LT(box.left, 6);
  // At normal width both letters would end before x 24, so ink beyond 40 shows that the glyphs
  // were really stretched.
  EXPECT_GT(box.right, 40);
  EXPECT_LT(box.right, 48);
  EXPECT_GE(box.bottom - box.top, 13);  // capitals at full height, not squeezed
}

}  // namespace
}  // namespace jobview
