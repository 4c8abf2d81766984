/*
 * Checks the result code assertions themselves: equal codes pass, and a mismatch prints each
 * expression with its code in hex and its text. The gtest-spi macros catch the inner failure, so
 * the test passes only when the assertion fails as expected. Which ErrorText the scope can see
 * decides the text, so code 9 has one only where some_service's function is brought in.
 */
#include "tests/result_code_assert.h"

#include <gtest/gtest-spi.h>

#include <array>
#include <cerrno>

namespace {

// A service's own table, as the services' result_codes.cc make theirs.
constexpr std::array<ErrorEntry, 1> kEntries{{{9, "Bad JSON format"}}};

}  // namespace

namespace some_service {
std::string ErrorText(ResultCode code) {
  return formatErrorText(code, ServiceErrorTable{.entries = kEntries, .dynamic_text = {}});
}
}  // namespace some_service

namespace {

TEST(ResultCodeAssert, EqualCodesPass) {
  EXPECT_RESULT_EQ(OsError(ENOENT), OsError(ENOENT));
  ASSERT_RESULT_EQ(kSuccess, 0u);
}

TEST(ResultCodeAssert, FailurePrintsBothCodesInHexWithTheirTexts) {
  EXPECT_NONFATAL_FAILURE(EXPECT_RESULT_EQ(OsError(ENOENT), kSuccess),
                          "Expected equal result codes:\n"
                          "  OsError(ENOENT)\n"
                          "    Which is: 0x10002 No such file or directory\n"
                          "  kSuccess\n"
                          "    Which is: 0x00000 success");
  // A scope that names no service knows no service's texts.
  EXPECT_FATAL_FAILURE(ASSERT_RESULT_EQ(ResultCode{9}, OsError(EACCES)),
                       "    Which is: 0x00009\n"
                       "  OsError(EACCES)\n"
                       "    Which is: 0x1000D Permission denied");
}

namespace with_service_texts {
using some_service::ErrorText;

TEST(ResultCodeAssert, ServiceTextsWhereTheScopeNamesThem) {
  // The macro looks for this string as a part of the failure message, so the closing newline
  // matters: it shows that nothing follows the service's text on that line.
  EXPECT_NONFATAL_FAILURE(EXPECT_RESULT_EQ(ResultCode{9}, kSuccess),
                          "    Which is: 0x00009 Bad JSON format\n");
}
}  // namespace with_service_texts

}  // namespace
