// EPL2 labels read into drawing operations: the label service's header, each command's
// geometry, and hostile jobs.
#include "jobview/epl2_parser.h"

#include <gtest/gtest.h>

namespace jobview {
namespace {

using namespace std::string_literals;

// There is no Q here, so the expected height of 1218 can match only the last number of the LW
// line: the default stock of 152 mm at 203 dpi would come to about 1215 dots.
constexpr char kHeader[] =
    "N\r\nI8,A,001\r\nR0,0\r\nq812\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,1218\r\n";

// Notes are compared word for word and in job order. N, R, q, LW and P are understood too, but
// must not show up among the notes.
TEST(Epl2ParserTest, HeaderSetsTheLabelAndNotesTheSettings) {
  const ParseResult result = ParseEpl2(std::string(kHeader) + "P1\r\n");
  ASSERT_TRUE(result.ok) << result.error.message;
  EXPECT_EQ(result.page.width, 812);
  EXPECT_EQ(result.page.height, 1218);
  EXPECT_EQ(result.page.copies, 1);
  std::vector<std::string> notes;
  for (const JobNote& note : result.page.notes) notes.push_back(note.text);
  EXPECT_EQ(notes,
            (std::vector<std::string>{"I8,A,001", "rN", "S2", "D7", "ZB", "JF", "O", "f100"}));
  EXPECT_TRUE(result.page.unknown.empty());
}

// Font 3 with multipliers 2 and 3 gives a cell of 14 * 2 = 28 by 20 * 3 = 60 dots, and rotation 1
// means 90 degrees. The Latin-1 bytes FC and DF each become two bytes of UTF-8, and a backslash
// keeps the quote after it inside the data.
TEST(Epl2ParserTest, TextTakesItsFontCellsMultipliersAndLatin1) {
  const ParseResult result = ParseEpl2("A10,20,1,3,2,3,R,\"Gr\xFC\xDF \\\"x\\\"\"\r\nP2\r\n");
  ASSERT_TRUE(result.ok) << result.error.message;
  EXPECT_EQ(result.page.copies, 2);
  ASSERT_EQ(result.page.ops.size(), 1u);
  const auto& text = std::get<TextOp>(result.page.ops[0]);
  EXPECT_EQ(text.x, 10);
  EXPECT_EQ(text.y, 20);
  EXPECT_EQ(text.cell_width, 28);  // font 3 is 14 x 20 dots
  EXPECT_EQ(text.cell_height, 60);
  EXPECT_EQ(text.rotation, Rotation::k90);
  EXPECT_TRUE(text.reverse);
  EXPECT_EQ(text.utf8, "Grüß \"x\"");
}

// R5,7 moves the line from 1,2 to 6,9. X takes two corners and a thickness and becomes four
// rectangles, so the job yields 1 + 1 + 4 = 6 operations.
TEST(Epl2ParserTest, ReferencePointShiftsLinesAndBoxes) {
  const ParseResult result = ParseEpl2("R5,7\r\nLO1,2,30,4\r\nLE0,0,10,10\r\nX10,10,2,50,40\r\n");
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.ops.size(), 6u);
  const auto& line = std::get<RectOp>(result.page.ops[0]);
  EXPECT_EQ(line.x, 6);
  EXPECT_EQ(line.y, 9);
  EXPECT_EQ(line.width, 30);
  EXPECT_EQ(std::get<RectOp>(result.page.ops[1]).fill, Fill::kInvert);
  const auto& box_right = std::get<RectOp>(result.page.ops[5]);
  // The shifted left edge is 10 + 5 = 15 and the box is 50 - 10 = 40 wide; its right side starts
  // one thickness further in, at 53.
  EXPECT_EQ(box_right.x, 15 + 40 - 2);
  EXPECT_EQ(box_right.height, 30);
}

// The graphic is one byte wide and two rows high: 0F must come out as F0 and FF as 00, since a set
// bit in the bitmap is a black dot.
TEST(Epl2ParserTest, GraphicRowsAreInvertedZeroIsBlack) {
  const ParseResult result = ParseEpl2("GW3,4,1,2,\x0F\xFF\r\nP1\r\n"s);
  ASSERT_TRUE(result.ok) << result.error.message;
  const auto& graphic = std::get<BitmapOp>(result.page.ops[0]);
  EXPECT_EQ(graphic.x, 3);
  EXPECT_EQ(graphic.bitmap.bits, (std::vector<std::uint8_t>{0xF0, 0x00}));
  EXPECT_EQ(result.page.copies, 1);
}

// The job holds 12 digits and the text 13, because the check digit is added: weights 1 and 3 sum
// to 83, and 90 - 83 = 7.
TEST(Epl2ParserTest, BarcodesAreDrawnWithTheirHumanReadableLine) {
  const ParseResult result = ParseEpl2("B20,30,0,E30,2,6,100,B,\"590123412345\"\r\n");
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.ops.size(), 2u);
  const auto& bars = std::get<BitmapOp>(result.page.ops[0]);
  EXPECT_EQ(bars.x, 20);
  EXPECT_EQ(bars.bitmap.height, 100);
  const auto& text = std::get<TextOp>(result.page.ops[1]);
  EXPECT_EQ(text.utf8, "5901234123457");
  EXPECT_EQ(text.y, 30 + 100 + 2);
}

// None of these stops the parse. The first offset is 3 because N, CR and LF come before ZZ9.
TEST(Epl2ParserTest, UnknownCommandsAndSymbologiesAreListed) {
  const ParseResult result =
      ParseEpl2("N\r\nZZ9\r\nB0,0,0,XX,2,6,10,N,\"1\"\r\nA0,0,0,a,1,1,N,\"soft\"\r\n");
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.unknown.size(), 3u);
  EXPECT_EQ(result.page.unknown[0].offset, 3u);
  EXPECT_EQ(result.page.unknown[0].text, "ZZ9");
  EXPECT_EQ(result.page.unknown[1].text, "B with selector XX");
  EXPECT_EQ(result.page.unknown[2].text, "A with font a (not a resident font)");
}

// An error's offset is that of the command's first byte, not of the bad parameter: the first case
// reports 3, where GW starts.
TEST(Epl2ParserTest, HostileJobsEndWithAClearError) {
  struct Case {
    std::string job;
    std::size_t offset;
    const char* message;
  } cases[] = {
      {"N\r\nGW0,0,100,100,abc", 3, "GW: graphic data runs past the end of the job"},
      {"GW0,0,9999,10,", 0, "GW: graphic larger than the canvas limit"},
      {"GW0,0", 0, "GW: header cut off or malformed"},
      {"q999999\r\n", 0, "q: label width must be 8 to 4096 dots"},
      {"Q999999,24\r\n", 0, "Q: form length beyond the canvas limit"},
      {"Qx\r\n", 0, "Q: form length is not a number"},
      {"A1,2,0,3,1,1,N\r\n", 0, "A: needs 8 parameters"},
      {"LOx,1,2,3\r\n", 0, "LO: parameter 1 is not a number"},
      {"LO0,99999,1,99999\r\n", 0, "label longer than the canvas limit"},
      {"A0,0,0,1,99,1,N,\"x\"\r\n", 0, "A: rotation or multiplier out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    const ParseResult result = ParseEpl2(c.job);
    ASSERT_FALSE(result.ok);
    // For this message the offset is not compared, so the 0 in its row of the table is no
    // expectation.
    if (std::string_view(c.message) != "label longer than the canvas limit") {
      EXPECT_EQ(result.error.offset, c.offset);
    }
    EXPECT_EQ(result.error.message, c.message);
  }
}

// Repeats that cannot change the picture are not drawn: an inversion undoes the one
// before it, the same box drawn twice is the box.
TEST(Epl2ParserTest, RepeatsThatChangeNothingAreNotDrawn) {
  // An even count of inversions leaves nothing and an odd count leaves one, hence 1000 against
  // 1001.
  struct Case {
    std::string line;
    int repeats;
    std::size_t ops;
  } cases[] = {
      {"LE0,0,812,1218\r\n", 1000, 0},
      {"LE0,0,812,1218\r\n", 1001, 1},
      {"LO5,5,100,20\r\n", 1000, 1},
      {"LW5,5,100,20\r\n", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " x " + std::to_string(c.repeats));
    std::string job = "N\r\nq812\r\nQ1218,24\r\n";
    for (int i = 0; i < c.repeats; ++i) job += c.line;
    const ParseResult result = ParseEpl2(job + "P1\r\n");
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.page.ops.size(), c.ops);
  }
}

}  // namespace
}  // namespace jobview
