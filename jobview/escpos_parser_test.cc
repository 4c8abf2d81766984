// Receipts the receipt service's own byte builders make, read back into drawing operations:
// text in each script through the code tables, styles, images, symbols, and hostile jobs.
#include "jobview/escpos_parser.h"

#include <gtest/gtest.h>

#include "periphsvc/receipt_renderer.h"

namespace jobview {
namespace {

using namespace std::string_literals;

// Copies the text operations out in page order and drops bitmaps and cuts, so a test can index the
// printed runs by position and check how many there are.
std::vector<TextOp> Texts(const Page& page) {
  std::vector<TextOp> texts;
  for (const DrawOp& op : page.ops) {
    if (const auto* text = std::get_if<TextOp>(&op)) texts.push_back(*text);
  }
  return texts;
}

// A round trip: TextLineBytes encodes UTF-8 into code table bytes and ParseEscPos must decode them
// to the same string. A character that the encoder replaces with "?" could not come back, so the
// samples hold only characters that some table covers.
TEST(EscPosParserTest, EachScriptComesBackThroughTheCodeTables) {
  const char* lines[] = {
      "Grüße, àéîõü ñ ÆØÅ ß",  // PC437 and PC850
      "Zażółć gęślą jaźń",     // PC852
      "Ąžuolas, ėglė, ūsas",   // PC775
      "Привет, мир",           // PC866
      "Ґанок, їжак",           // PC1125
      "Ђорђе, Љиљана, Џеп",    // PC855
      "Қазақ тілі, әліпби",    // KZ1048
      "Đương, ơ ư ă Ă",        // WPC1258 (its tone marks print as "?")
      "Καλημέρα κόσμε",        // Greek
      "שלום עולם",             // PC862
      "مرحبا",                 // Arabic
      "Preis: 5 €",            // WPC1258's euro
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const ParseResult result = ParseEscPos(TextLineBytes(line, {}));
    ASSERT_TRUE(result.ok) << result.error.message;
    const std::vector<TextOp> texts = Texts(result.page);
    // Exactly one run is expected even where a line needs two tables, as the first sample does: a
    // table change in mid-line must not split the text.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].utf8, line);
  }
}

// The three jobs are built independently but parsed as one, so the table chosen for one line is
// still in force when the next begins. A parser or builder that mishandled the switch would garble
// the second or third line.
TEST(EscPosParserTest, ThreeCodePagesInOneReceiptKeepEachLineInItsScript) {
  const std::string job = TextLineBytes("Ελληνικά", {}) + TextLineBytes("Русский", {}) +
                          TextLineBytes("Polska łódź", {});
  const ParseResult result = ParseEscPos(job);
  ASSERT_TRUE(result.ok);
  const std::vector<TextOp> texts = Texts(result.page);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].utf8, "Ελληνικά");
  EXPECT_EQ(texts[1].utf8, "Русский");
  EXPECT_EQ(texts[2].utf8, "Polska łódź");
  EXPECT_EQ(texts[0].y, 0);
  EXPECT_EQ(texts[1].y, 30);  // one line of the default spacing further down
  EXPECT_EQ(texts[2].y, 60);
}

// The expected x shows that alignment uses the scaled cell width. Four double-width cells take 4 *
// 24 = 96 dots, so centred text starts at (576 - 96) / 2 = 240; four normal cells at the right
// start at 576 - 48 = 528. Double height alone leaves the width at 12.
TEST(EscPosParserTest, StylesSizeAndPlaceTheCells) {
  struct Case {
    TextStyle style;
    int x, width, height;
    bool bold;
  } cases[] = {
      {{}, 0, 12, 24, false},
      {{true, false, false, Alignment::kLeft}, 0, 12, 24, true},
      {{false, true, true, Alignment::kCenter}, (576 - 4 * 24) / 2, 24, 48, false},
      {{false, false, true, Alignment::kRight}, 576 - 4 * 12, 12, 48, false},
  };
  for (const Case& c : cases) {
    const ParseResult result = ParseEscPos(TextLineBytes("ABCD", c.style));
    const std::vector<TextOp> texts = Texts(result.page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, c.x);
    EXPECT_EQ(texts[0].cell_width, c.width);
    EXPECT_EQ(texts[0].cell_height, c.height);
    EXPECT_EQ(texts[0].bold, c.bold);
  }
}

TEST(EscPosParserTest, LongLinesWrapAtThePrintableWidth) {
  // There is one line feed for 50 characters, so the second run and its y of 30 can only come from
  // the wrap, which moves down by a full line.
  const ParseResult result = ParseEscPos(std::string(50, 'x') + "\n");
  const std::vector<TextOp> texts = Texts(result.page);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].utf8, std::string(48, 'x'));  // 576 dots hold 48 cells of font A
  EXPECT_EQ(texts[1].utf8, "xx");
  EXPECT_EQ(texts[1].y, 30);
}

TEST(EscPosParserTest, RasterImageKeepsItsBitsAndAlignment) {
  Raster raster;
  raster.width = 16;
  raster.height = 2;
  // Rows are packed at 16 / 8 = 2 bytes each, top row first: F0 0F, then 81 18.
  raster.bits = "\xF0\x0F\x81\x18"s;
  const ParseResult result = ParseEscPos(ImageBytes(raster, Alignment::kCenter));
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.ops.size(), 1u);
  const auto& image = std::get<BitmapOp>(result.page.ops[0]);
  EXPECT_EQ(image.x, (576 - 16) / 2);
  EXPECT_EQ(image.bitmap.width, 16);
  EXPECT_EQ(image.bitmap.height, 2);
  EXPECT_EQ(image.bitmap.bits, (std::vector<std::uint8_t>{0xF0, 0x0F, 0x81, 0x18}));
}

// Images as a printer places them: bit images join the aligned line, buffered graphics are
// aligned when printed, and a printed line moves the paper at least by what it holds.
TEST(EscPosParserTest, ImagesAreAlignedAndFedPastByTheirHeight) {
  // ESC * in mode 0x21 takes 0x64 = 100 columns of 3 bytes, hence the 300 data bytes. Centred, one
  // stripe starts at (576 - 100) / 2 = 238; two on a line are centred as 200 dots, giving 188 and
  // 288.
  const std::string stripe = "\x1B*\x21\x64\x00"s + std::string(300, '\xFF');  // 100 x 24
  // The first command stores the image and the second prints it. Its length 0x1A = 26 counts 10
  // parameter bytes and 16 of data, 64 / 8 * 2. Printing moves the paper by the image's own
  // height, so the second copy lands at y 2 without a line feed.
  const std::string graphics = "\x1D(L\x1A\x00\x30\x70\x30\x01\x01\x31\x40\x00\x02\x00"s +
                               std::string(16, '\xAA') + "\x1D(L\x02\x00\x30\x32"s;  // 64 x 2
  struct Case {
    std::string name;
    std::string job;
    std::vector<std::pair<int, int>> corners;  // each bitmap's top left
  } cases[] = {
      {"centred stripes",
       "\x1B"
       "a\x01" +
           stripe + "\n" + stripe + "\n",
       {{238, 0}, {238, 30}}},
      {"right stripe",
       "\x1B"
       "a\x02" +
           stripe + "\n",
       {{476, 0}}},
      {"ESC J 0", stripe + "\x1BJ\x00"s + stripe + "\x1BJ\x00"s, {{0, 0}, {0, 24}}},
      {"ESC d 0", stripe + "\x1B\x64\x00"s + stripe + "\x1B\x64\x00"s, {{0, 0}, {0, 24}}},
      {"LF after ESC 3 0", "\x1B\x33\x00"s + stripe + "\n" + stripe + "\n", {{0, 0}, {0, 24}}},
      {"two stripes in one line",
       "\x1B"
       "a\x01" +
           stripe + stripe + "\n",
       {{188, 0}, {288, 0}}},
      {"centred graphics",
       "\x1B"
       "a\x01" +
           graphics + graphics,
       {{256, 0}, {256, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult result = ParseEscPos(c.job);
    ASSERT_TRUE(result.ok) << result.error.message;
    std::vector<std::pair<int, int>> corners;
    for (const DrawOp& op : result.page.ops)
      if (const auto* image = std::get_if<BitmapOp>(&op)) corners.emplace_back(image->x, image->y);
    // Comparing whole vectors also catches a missing, extra or reordered bitmap.
    EXPECT_EQ(corners, c.corners);
  }
}

TEST(EscPosParserTest, DrawerPulseAndCutAreNotedAndTheCutDrawn) {
  const std::string job = "A\r\n" + DrawerKickBytes(2) + "\r\n\r\n\r\n\r\n\x1D\x56\x31";
  const ParseResult result = ParseEscPos(job);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.notes.size(), 2u);
  // "A", CR and LF take three bytes, so the pulse command starts at offset 3. Notes keep the order
  // of the job.
  EXPECT_EQ(result.page.notes[0].offset, 3u);
  EXPECT_EQ(result.page.notes[0].text, "drawer pulse on pin 5, on 74 ms, off 510 ms");
  EXPECT_EQ(result.page.notes[1].text, "partial cut");
  const auto& cut = std::get<CutOp>(result.page.ops.back());
  // Five line feeds precede the cut, one after "A" and four after the pulse. CR adds no feed of
  // its own and neither does the pulse.
  EXPECT_EQ(cut.y, 30 * 5);
  EXPECT_TRUE(cut.partial);
}

TEST(EscPosParserTest, UnknownCommandsAreListedWithTheirOffsetAndSkipped) {
  const ParseResult result = ParseEscPos(
      "AB\x1B\x7F"
      "C\x07\n"s);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.page.unknown.size(), 2u);
  // Offsets point at the first byte of the command: ESC follows "AB" at 2, and 0x07 follows ESC,
  // 0x7F and "C" at 5.
  EXPECT_EQ(result.page.unknown[0].offset, 2u);
  EXPECT_EQ(result.page.unknown[0].text, "ESC 0x7F");
  EXPECT_EQ(result.page.unknown[1].offset, 5u);
  EXPECT_EQ(result.page.unknown[1].text, "control byte 0x07");
  // Skipping an unknown command does not end the text run, so the letters around it stay joined.
  EXPECT_EQ(Texts(result.page)[0].utf8, "ABC");
}

TEST(EscPosParserTest, HostileJobsEndWithAClearError) {
  struct Case {
    // A std::string because some jobs contain NUL bytes; those literals need the s suffix, or the
    // conversion would stop at the first NUL.
    std::string job;
    std::size_t offset;
    const char* message;
  } cases[] = {
      {"ok\x1B", 2, "truncated ESC command"},
      {"\x1B!", 0, "truncated ESC !"},
      {"\x1Dv0\x00\x02\x00\xFF\xFF"s, 0, "truncated raster image data"},
      {"\x1Dv0\x00\xFF\x7F\x01\x00"s, 0, "raster image 262136 dots wide, wider than the canvas"},
      {"\x1D(k\xFF\xFF"
       "1P0"s,
       0, "truncated GS ( parameters"},
      {"\x1DkI\x09{B12", 0, "truncated GS k data"},
      {"\x1Dk\x04"
       "ABC",
       0, "truncated GS k: no NUL after the data"},
      {"xx\x1Bp0", 2, "truncated ESC p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ParseResult result = ParseEscPos(c.job);
    ASSERT_FALSE(result.ok);
    // The offset is where the failing command starts, not where the bytes ran out. The wide raster
    // case has no image data either, yet reports its width, 0x7FFF * 8 = 262136 dots, so that
    // check must come before the one for missing data.
    EXPECT_EQ(result.error.offset, c.offset);
    EXPECT_EQ(result.error.message, c.message);
  }
  // Feeds past the canvas: 500 times ESC d 255 at 30 dots a line; the 14th passes 100,000.
  std::string feeds;
  for (int i = 0; i < 500; ++i)
    feeds +=
        "\x1B"
        "d\xFF";
  const ParseResult result = ParseEscPos(feeds);
  ASSERT_FALSE(result.ok);
  // Each command feeds 255 * 30 = 7650 dots: 13 of them reach 99,450 and the 14th would reach
  // 107,100. At three bytes each, the 14th starts at offset 39, and parsing stops there.
  EXPECT_EQ(result.error.offset, 13u * 3);
  EXPECT_EQ(result.error.message, "receipt longer than the canvas limit");
}

}  // namespace
}  // namespace jobview

namespace jobview {
namespace {

// A symbol that cannot be drawn is not an error: the parse still succeeds, with no bitmap and an
// entry in the unknown list. A drawn one gives exactly one bitmap and leaves that list empty, so
// none is lost silently.
TEST(EscPosParserTest, TwoDimensionalSymbolsOfTheServiceAreDrawnOrListed) {
  struct Case {
    const char* symbology;
    bool drawn;
  } cases[] = {{"QRCode", true},
               {"PDF417", true},
               {"MAXICODE", true},
               {"GS1_2D", false},
               {"COMPOSITE", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbology);
    BarcodeLayout layout;
    layout.symbology = *SymbologyCode(c.symbology);
    layout.width = 4;
    const ParseResult result = ParseEscPos(BarcodeBytes("0123456789", layout));
    ASSERT_TRUE(result.ok);
    int bitmaps = 0;
    for (const DrawOp& op : result.page.ops) bitmaps += std::holds_alternative<BitmapOp>(op);
    EXPECT_EQ(bitmaps, c.drawn ? 1 : 0);
    EXPECT_EQ(result.page.unknown.empty(), c.drawn);
  }
}

}  // namespace
}  // namespace jobview
