/*
 * Pins how a text splits into rows of tab-separated fields and how an id field reads as a 32-bit
 * number. The splitting tests build a TableLines reader over a text and call Next until it returns
 * false. Lines joins the kept fields of a row with a bar, so a whole text can be compared as one
 * list of strings.
 */
#include "dbfeeder/table_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every non-empty line of `text`, fields joined with "|".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  TableLines reader(text);
  TableRow row;
  while (reader.Next(row)) {
    std::string joined;
    // count may exceed kMaxFields, because fields past the limit are counted but not kept, so both
    // bounds are needed before row[i] is read.
    for (std::size_t i = 0; i < row.count && i < kMaxFields; ++i) {
      if (i > 0) joined += '|';
      joined += row[i];
    }
    lines.push_back(joined);
  }
  return lines;
}

TEST(TableLinesTest, LineEndsAndBlankLinesGiveTheSameLines) {
  // Two trailing tabs make two empty fields, so the first line has four fields and ends in two
  // bars.
  const std::vector<std::string> expected = {"t|id||", "id|name", "1|a b", "2|c"};
  for (std::string_view text : {
           "t\tid\t\t\nid\tname\n1\ta b\n2\tc\n",
           "t\tid\t\t\r\nid\tname\r\n1\ta b\r\n2\tc\r\n",
           "t\tid\t\t\rid\tname\r1\ta b\r2\tc",
           "\r\n\nt\tid\t\t\r\n\r\n\nid\tname\n\n1\ta b\r\n\r\n2\tc\n\n\n",
       }) {
    EXPECT_EQ(Lines(text), expected) << text;
  }
}

TEST(TableLinesTest, TabsMakeEmptyFieldsAndQuotesStayAsTheyAre) {
  TableLines reader("a\t\n\t\t\n'x'\t\"y\"\t\\\n");
  TableRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.count, 2u);
  EXPECT_EQ(row[1], "");
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.count, 3u);
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.count, 3u);
  EXPECT_EQ(row[0], "'x'");
  EXPECT_EQ(row[1], "\"y\"");
  EXPECT_EQ(row[2], "\\");
  EXPECT_FALSE(reader.Next(row));
}

TEST(TableLinesTest, TextEndsAtTheFirstNul) {
  // The length is given because a view made from the bare literal would end at the NUL itself.
  EXPECT_EQ(Lines(std::string_view("a\tb\nc\0d\ne\n", 11)), (std::vector<std::string>{"a|b", "c"}));
  EXPECT_TRUE(Lines(std::string_view("\0a\n", 3)).empty());
  EXPECT_TRUE(Lines("").empty());
}

TEST(TableLinesTest, OnlyALeadingByteOrderMarkIsSkipped) {
  EXPECT_EQ(Lines("\xEF\xBB\xBFitems\tid\t\t\n1\n"), (std::vector<std::string>{"items|id||", "1"}));
  // The second mark follows line ends, not the start of the text, so it stays in the field.
  EXPECT_EQ(Lines("\xEF\xBB\xBF\r\n\xEF\xBB\xBFx\n"), (std::vector<std::string>{"\xEF\xBB\xBFx"}));
  EXPECT_EQ(Lines("\xEF\xBBx\n"), (std::vector<std::string>{"\xEF\xBBx"}));
  EXPECT_TRUE(Lines("\xEF\xBB\xBF").empty());
}

TEST(TableLinesTest, CountsFieldsBeyondTheLimit) {
  std::string line(kMaxFields, '\t');  // 65 fields
  TableLines reader(line);
  TableRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.count, kMaxFields + 1);
  EXPECT_TRUE(row.too_many());
  // 63 tabs give 64 fields, the largest count that is not too many.
  std::string limit(kMaxFields - 1, '\t');
  TableLines at_limit(limit);
  ASSERT_TRUE(at_limit.Next(row));
  EXPECT_EQ(row.count, kMaxFields);
  EXPECT_FALSE(row.too_many());
}

// Reading stops at the first character that is no digit. Numbers out of range stop at the ends of
// the signed 32-bit range and are then taken as unsigned, so -1 gives 0xFFFFFFFF.
TEST(ParseIdNumberTest, ReadsLikeAtolOnThirtyTwoBits) {
  struct Case {
    std::string_view text;
    std::uint32_t value;
  } cases[] = {
      {"17", 17},
      {"  42abc", 42},
      {"+7", 7},
      {"", 0},
      {"x1", 0},
      {"-1", 0xFFFFFFFFu},
      {"3.9", 3},
      {"2147483647", 2147483647u},
      {"99999999999999999999", 2147483647u},
      {"-99999999999999999999", 0x80000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIdNumber(c.text), c.value) << c.text;
}

}  // namespace
