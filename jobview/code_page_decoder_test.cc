// Every ESC t table against glibc's iconv: each printable byte from 0x80 decodes to that code
// page's character.
#include "jobview/code_page_decoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <optional>

namespace jobview {
namespace {

// The character iconv reads for `byte` in `encoding`; nullopt where the page has none.
std::optional<char32_t> IconvCharacter(const char* encoding, std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << encoding;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t in_left = 1, out_left = sizeof out;
  std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  // CP1255 and CP1258 hold a letter back for a combining mark that may follow: flush it.
  if (done != static_cast<std::size_t>(-1)) done = iconv(cd, nullptr, nullptr, &out_at, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || in_left != 0 || sizeof out - out_left != 4)
    return std::nullopt;
  const char32_t c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
  if (c >= 0x80 && c < 0xA0) return std::nullopt;  // C1 controls print nothing useful
  return c;
}

TEST(CodePageDecoderTest, EveryTableDecodesItsCodePage) {
  struct Table {
    std::uint8_t table;
    const char* encoding;
  } tables[] = {
      {0, "CP437"},        {2, "CP850"},   {3, "CP860"},   {4, "CP863"},       {5, "CP865"},
      {11, "CP851"},       {13, "CP857"},  {14, "CP737"},  {15, "ISO-8859-7"}, {16, "CP1252"},
      {17, "CP866"},       {18, "CP852"},  {19, "CP858"},  {33, "CP775"},      {34, "CP855"},
      {35, "CP861"},       {36, "CP862"},  {37, "CP864"},  {38, "CP869"},      {39, "ISO-8859-2"},
      {40, "ISO-8859-15"}, {44, "CP1125"}, {45, "CP1250"}, {46, "CP1251"},     {47, "CP1253"},
      {48, "CP1254"},      {49, "CP1255"}, {50, "CP1256"}, {51, "CP1257"},     {52, "CP1258"},
      {53, "RK1048"},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.encoding);
    int compared = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::optional<char32_t> expected = IconvCharacter(t.encoding, byte);
      const char32_t decoded = DecodeCodeTableByte(t.table, static_cast<std::uint8_t>(byte));
      if (!expected) {
        EXPECT_EQ(decoded, U'\uFFFD') << "byte " << byte;
        continue;
      }
      EXPECT_EQ(decoded, *expected) << "byte " << byte;
      ++compared;
    }
    EXPECT_GT(compared, 90);  // a whole page, not a few look-alikes
  }
}

// Pages glibc lacks, and tables with no public page.
TEST(CodePageDecoderTest, OtherTablesDecodeTheirKnownCharacters) {
  struct Case {
    std::uint8_t table;
    std::uint8_t byte;
    char32_t character;
  } cases[] = {
      {1, 0xA1, U'\uFF61'},  {1, 0xB1, U'\uFF71'},   {1, 0xDF, U'\uFF9F'},  // half-width katakana
      {1, 0x80, U'\uFFFD'},  {32, 0x98, U'\u0621'},  {32, 0xE0, U'\u0636'},
      {32, 0x85, U'\u00E0'},                          // PC720 Arabic
      {20, 0xA1, U'\uFFFD'}, {255, 0xC0, U'\uFFFD'},  // Thai 42, user-defined: no page
      {0, 0x41, U'A'},       {20, 0x7E, U'~'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeCodeTableByte(c.table, c.byte), c.character)
        << int(c.table) << " " << int(c.byte);
  }
  EXPECT_EQ(CodeTableName(19), "PC858");
  EXPECT_EQ(CodeTableName(20), "");
}

}  // namespace
}  // namespace jobview
