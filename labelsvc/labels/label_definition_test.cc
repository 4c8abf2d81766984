/*
 * Checks FindStock on definition texts held in memory: the layout the fixture writes, a
 * handwritten text with several stocks, and texts that each lack something the lookup needs. Found
 * stocks are compared field by field, and the refusals must come back empty rather than with
 * partly filled sizes.
 */
#include "labelsvc/labels/label_definition.h"

#include <gtest/gtest.h>

#include "labelsvc/labels/tests/label_fixtures.h"

namespace labels {
namespace {

TEST(LabelDefinitionTest, ReadsTheStockTheServiceWrites) {
  const std::string text =
      labels_test::DefinitionText("30346 1/2 in x 1-7/8 in", "Landscape", 2700, 720);
  const auto stock = FindStock(text, "30346 1/2 in x 1-7/8 in");
  ASSERT_TRUE(stock);
  EXPECT_EQ(stock->name, "30346 1/2 in x 1-7/8 in");
  EXPECT_TRUE(stock->landscape);
  EXPECT_EQ(stock->width_twips, 2700);
  EXPECT_EQ(stock->height_twips, 720);

  // The second orientation shows that the flag follows the text and that sizes are taken as
  // written, not swapped.
  const auto portrait = FindStock(
      labels_test::DefinitionText("30252 Address", "Portrait", 1581, 5040), "30252 Address");
  ASSERT_TRUE(portrait);
  EXPECT_FALSE(portrait->landscape);
  EXPECT_EQ(portrait->width_twips, 1581);
  EXPECT_EQ(portrait->height_twips, 5040);
}

TEST(LabelDefinitionTest, FindsOneStockAmongSeveralByItsExactName) {
  // The text mixes a comment, blank lines, spaces around the equals sign, and a key "first" whose
  // section is written [FIRST].
  const std::string text =
      "; stocks\n[Labels]\nfirst = 11353 Multi-Purpose\nsecond=30330 Return Address\n\n"
      "[FIRST]\nWidth=1440\nHeight=1440\n[second]\nOrientation=Portrait\nWidth=1080\nHeight=2880\n";
  const auto stock = FindStock(text, "30330 Return Address");
  ASSERT_TRUE(stock);
  EXPECT_EQ(stock->width_twips, 1080);
  EXPECT_EQ(stock->height_twips, 2880);
  // This section has no Orientation line, which does not stop the stock from being found.
  ASSERT_TRUE(FindStock(text, "11353 Multi-Purpose"));
  EXPECT_FALSE(FindStock(text, "11353 multi-purpose"));  // names compare exactly
  EXPECT_FALSE(FindStock(text, "30330 Return"));
}

TEST(LabelDefinitionTest, RefusesMissingSectionsAndSizes) {
  struct Case {
    const char* text;
  } cases[] = {
      {""},
      {"[aaa]\nWidth=10\nHeight=10\n"},                   // no [LABELS]
      {"[LABELS]\naaa=S\n"},                              // no stock section
      {"[LABELS]\naaa=S\n[aaa]\nWidth= 10\n"},            // no height
      {"[LABELS]\naaa=S\n[aaa]\nWidth= x\nHeight= 5\n"},  // width not a number
      {"[LABELS]\naaa=S\n[aaa]\nWidth= 0\nHeight= 5\n"},  // zero width
  };
  // The failing text is printed, since the cases have no names.
  for (const Case& c : cases) EXPECT_FALSE(FindStock(c.text, "S")) << c.text;
}

}  // namespace
}  // namespace labels
