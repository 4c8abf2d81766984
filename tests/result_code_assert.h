// EXPECT_RESULT_EQ / ASSERT_RESULT_EQ: equality of two ResultCodes that, on failure, prints
// both codes in hex with their error texts instead of two bare numbers.
//
// The texts come from the `ErrorText(ResultCode)` that the test's scope sees: a service's
// own after `using pinpadsvc::ErrorText;`, else the template below, which knows every
// operating-system error and shows a service's code in hex alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/error_text.h"
#include "foundation/result_code.h"

/// The texts of a scope that names no service. A template, so that a service's
/// `ErrorText(ResultCode)` in the same overload set is always the better match.
template <int = 0>
std::string ErrorText(ResultCode code) {
  return IsOsError(code) ? formatErrorText(code, ServiceErrorTable{}) : ErrorPrefix(code);
}

namespace pos_test {

using ErrorTextFunction = std::string (*)(ResultCode);

/// The predicate formatter behind the macros: both expressions, each code as "0x%05X" and
/// its text ("success" for 0) without the "Error: 0x... " prefix that `text` may give.
testing::AssertionResult ResultCodesEqual(const char* actual_expression,
                                          const char* expected_expression, ResultCode actual,
                                          ResultCode expected, ErrorTextFunction text);

}  // namespace pos_test

// The expressions are spelled where the test writes them (`OsError(ENOENT)`, not
// `OsError(2)`): a macro that passes an argument on expands it first.
#define POS_RESULT_CODES_EQUAL(actual_text, expected_text, actual, expected, on_failure)       \
  GTEST_ASSERT_(::pos_test::ResultCodesEqual(actual_text, expected_text, actual, expected,     \
                                             [](ResultCode code) { return ErrorText(code); }), \
                on_failure)
#define EXPECT_RESULT_EQ(actual, expected) \
  POS_RESULT_CODES_EQUAL(#actual, #expected, actual, expected, GTEST_NONFATAL_FAILURE_)
#define ASSERT_RESULT_EQ(actual, expected) \
  POS_RESULT_CODES_EQUAL(#actual, #expected, actual, expected, GTEST_FATAL_FAILURE_)
