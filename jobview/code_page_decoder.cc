/*
 * Turns receipt bytes into characters through a table of code pages, and characters into UTF-8.
 * Decoding and naming share one linear search, where a table number with no page is an ordinary
 * outcome that each answers with its own fallback.
 */
#include "jobview/code_page_decoder.h"

#include <array>

namespace jobview {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct CodePage {
  std::uint8_t table;
  std::string_view name;
  std::array<char16_t, 128> upper;  // bytes 0x80 to 0xFF; 0 where the page has none
};

constexpr CodePage kCodePages[] = {
#include "jobview/code_pages_data.inc"
};

const CodePage* FindPage(std::uint8_t table) {
  for (const CodePage& page : kCodePages)
    if (page.table == table) return &page;
  return nullptr;
}

}  // namespace

char32_t DecodeCodeTableByte(std::uint8_t table, std::uint8_t byte) {
  // ASCII is settled before the lookup, so it decodes even where no page exists: table 20, byte
  // 0x7E gives '~'. It also keeps the index below from going negative.
  if (byte < 0x80) return byte;
  const CodePage* page = FindPage(table);
  if (page == nullptr) return kReplacement;
  const char16_t c = page->upper[byte - 0x80];
  return c == 0 ? kReplacement : c;
}

std::string_view CodeTableName(std::uint8_t table) {
  const CodePage* page = FindPage(table);
  return page == nullptr ? std::string_view() : page->name;
}

void AppendUtf8(char32_t c, std::string* out) {
  // The lead byte holds the top bits and each later byte six more: U+00E9 becomes C3 A9.
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace jobview
