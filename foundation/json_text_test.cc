/*
 * Checks the escaper and the whole-line guard against expected bytes written out in full. Bytes
 * below 0x80 go through the switch in AppendJsonEscaped; higher ones depend on Utf8SequenceLength,
 * which accepts a whole sequence or makes the caller escape one byte and move on by one. The guard
 * shares that second path but leaves ASCII alone.
 */
#include "foundation/json_text.h"

#include <gtest/gtest.h>

TEST(JsonEscape, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonEscape("plain COM1 \xC3\xA9"), "plain COM1 \xC3\xA9");
  EXPECT_EQ(JsonEscape("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(JsonEscape("\r\n\t"), "\\r\\n\\t");
  EXPECT_EQ(JsonEscape(std::string("\x01\x1f", 2)), "\\u0001\\u001f");
  // The length is passed because a string built from the bare literal would stop at the NUL and
  // hold only "a".
  EXPECT_EQ(JsonEscape(std::string("a\0b", 3)), "a\\u0000b");
}

// Valid UTF-8 goes as it is; each byte of an invalid sequence becomes \u00XX (the byte read
// as Latin-1), and the bytes after it are looked at afresh.
TEST(JsonEscape, BytesThatAreNotUtf8BecomeLatin1Escapes) {
  struct Case {
    const char* what;
    // Rows are built from bare literals, so neither text may hold a NUL byte.
    std::string in, out;
  } cases[] = {
      {"2-byte kept", "\xC3\xA9", "\xC3\xA9"},
      {"smallest 2-byte kept", "\xC2\x80", "\xC2\x80"},
      {"3-byte kept", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"last before the surrogates kept", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"after the surrogates kept", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"4-byte kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"10FFFF kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"DEL kept", "\x7F", "\x7F"},
      {"Latin-1 bytes", "Nicht gefunden \xFC\xFF", "Nicht gefunden \\u00fc\\u00ff"},
      {"lone continuation", "a\x80z", "a\\u0080z"},
      {"continuations after a whole sequence", "\xC3\xA9\xA9\xBF", "\xC3\xA9\\u00a9\\u00bf"},
      {"overlong 2-byte slash", "\xC0\xAF", "\\u00c0\\u00af"},
      {"overlong 2-byte C1", "\xC1\xBF", "\\u00c1\\u00bf"},
      {"overlong 3-byte", "\xE0\x80\xAF", "\\u00e0\\u0080\\u00af"},
      {"overlong 4-byte", "\xF0\x8F\xBF\xBF", "\\u00f0\\u008f\\u00bf\\u00bf"},
      {"surrogate D800", "\xED\xA0\x80", "\\u00ed\\u00a0\\u0080"},
      {"surrogate DFFF", "\xED\xBF\xBF", "\\u00ed\\u00bf\\u00bf"},
      {"above 10FFFF", "\xF4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},
      {"F5 lead", "\xF5\x80\x80\x80", "\\u00f5\\u0080\\u0080\\u0080"},
      {"2-byte cut at the end", "ab\xC3", "ab\\u00c3"},
      {"3-byte cut at the end", "\xE2\x82", "\\u00e2\\u0082"},
      {"4-byte cut at the end", "\xF0\x9F\x98", "\\u00f0\\u009f\\u0098"},
      {"cut sequence before a quote", "\xE2\x82\"", "\\u00e2\\u0082\\\""},
      {"cut sequence before a valid one", "\xE2\xC3\xA9", "\\u00e2\xC3\xA9"},
      {"cut sequence before a control", "\xC3\n", "\\u00c3\\n"},
  };
  for (const Case& c : cases) {
    // In the row E2 C3 A9, E2 needs 80 to BF next and finds C3, so E2 alone is escaped and C3 A9
    // then passes whole.
    EXPECT_EQ(JsonEscape(c.in), c.out) << c.what;
    EXPECT_TRUE(IsValidUtf8(JsonEscape(c.in))) << c.what;
  }
}

// The whole-line guard touches only the bytes of invalid sequences: quotes, backslashes and
// controls are already in the line's own form.
TEST(JsonEscape, LineGuardMendsOnlyInvalidSequences) {
  std::string out;
  // E2 82 is cut short by the quote that closes the JSON string: both bytes are escaped, one per
  // step, and the quote stays.
  AppendWithValidUtf8(out, "{\"s\":\"a\\\"\xC3\xA9\xFC\xE2\x82\"}\r\n");
  EXPECT_EQ(out, "{\"s\":\"a\\\"\xC3\xA9\\u00fc\\u00e2\\u0082\"}\r\n");
  EXPECT_FALSE(IsValidUtf8("\xFC"));
  EXPECT_TRUE(IsValidUtf8(""));
}
