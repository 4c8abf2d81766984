/*
 * Checks assembled error texts against a small table without a callback, then against the same
 * entries with one. The system messages expected here come from strerror at run time, because
 * their wording belongs to the C library.
 */
#include "foundation/error_text.h"

#include <gtest/gtest.h>
#include <string.h>

#include <cerrno>

namespace {

constexpr ErrorEntry kEntries[] = {{1, "Cannot open database"}, {200, "Bad JSON format"}};
const ServiceErrorTable kTable{kEntries, nullptr};

TEST(FormatErrorText, Table) {
  const struct {
    ResultCode code;
    const char* text;
  } cases[] = {
      {200, "Error: 0x000C8 Bad JSON format"},   {1, "Error: 0x00001 Cannot open database"},
      {0, "Error: 0x00000 Unknown error"},       {77, "Error: 0x0004D Unknown error"},
      {0x10000, "Error: 0x10000 Unknown error"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatErrorText(c.code, kTable), c.text) << c.code;
}

TEST(FormatErrorText, PrefixAlone) {
  EXPECT_EQ(ErrorPrefix(200), "Error: 0x000C8 ");
  // EAGAIN is 11 on Linux, so the code is 0x10000 + 0xB.
  EXPECT_EQ(ErrorPrefix(OsError(EAGAIN)), "Error: 0x1000B ");
}

TEST(FormatErrorText, SystemTextWithoutLineEnd) {
  EXPECT_EQ(formatErrorText(OsError(ENOENT), kTable),
            std::string("Error: 0x10002 ") + strerror(ENOENT));
  EXPECT_EQ(formatErrorText(0x10001, kTable), std::string("Error: 0x10001 ") + strerror(1));
  std::string text = formatErrorText(OsError(EBUSY), kTable);
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
}

TEST(FormatErrorText, DynamicTextAndBound) {
  ServiceErrorTable table{kEntries, [](ResultCode code) -> std::optional<std::string> {
                            if (code == 1) return std::string(" Not Found");
                            return std::nullopt;
                          }};
  // Two spaces: one ends the prefix, the other begins the callback's own text, which is appended
  // untrimmed.
  EXPECT_EQ(formatErrorText(1, table), "Error: 0x00001  Not Found");
  // The callback returns nullopt for 200, which sends the lookup on to the fixed entries.
  EXPECT_EQ(formatErrorText(200, table), "Error: 0x000C8 Bad JSON format");
  // The limit counts the prefix too, so 10 bytes end inside the number.
  EXPECT_EQ(formatErrorText(200, table, 10), "Error: 0x0");
}

}  // namespace
