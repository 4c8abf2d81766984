/*
 * Compares two result codes for the assertion macros and, when they differ, builds a message
 * giving each expression with its code in hex and its text. Equal codes return at once, without
 * calling the text function.
 */
#include "tests/result_code_assert.h"

#include <cstdio>

namespace pos_test {
namespace {

std::string Described(ResultCode code, ErrorTextFunction text) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%05X", static_cast<unsigned>(code));
  if (code == kSuccess) return std::string(hex) + " success";
  std::string message = text(code);
  const std::string prefix = ErrorPrefix(code);
  // The hex is already in front, so a leading prefix is cut; a text that was only the prefix
  // leaves the hex alone.
  if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
  return message.empty() ? hex : std::string(hex) + " " + message;
}

}  // namespace

testing::AssertionResult ResultCodesEqual(const char* actual_expression,
                                          const char* expected_expression, ResultCode actual,
                                          ResultCode expected, ErrorTextFunction text) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "Expected equal result codes:\n  " << actual_expression
         << "\n    Which is: " << Described(actual, text) << "\n  " << expected_expression
         << "\n    Which is: " << Described(expected, text);
}

}  // namespace pos_test
