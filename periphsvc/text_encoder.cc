/*
 * Decodes the whole text into UTF-16 units first, then walks those units to build the printer
 * bytes. ASCII goes straight out, and other units are looked up with LookUpCodeTable and written
 * through one helper that selects a table only when it differs from the last. That table state
 * belongs to a single EncodeText call, so one text never relies on another. Malformed input does
 * not stop the work: it becomes U+FFFD and ends as "?".
 */
#include "periphsvc/text_encoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "periphsvc/escpos_format.h"

namespace {

constexpr char kQuestionMark = '?';

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One code point from `text` at `*pos`, or nullopt for an invalid sequence (which then
// consumes one byte, or the valid prefix of a truncated sequence).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t* pos) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++*pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong ASCII. Example: C3
    // A9 gives 3 from the lead, then (3 << 6) | 0x29 = 0xE9.
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++*pos;
    return std::nullopt;
  }
  std::size_t i = 1;
  for (; i < static_cast<std::size_t>(length); ++i) {
    if (*pos + i >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[*pos + i]);
    // The byte that breaks the sequence is not consumed, so the next call starts on it: E2 41
    // gives U+FFFD and then "A".
    if (!IsContinuation(c)) break;
    cp = (cp << 6) | (c & 0x3F);
  }
  *pos += i;
  if (i != static_cast<std::size_t>(length)) return std::nullopt;
  // All bytes are consumed by now, so E0 80 80, which decodes to 0 and is below the minimum 0x800,
  // gives one U+FFFD and not three.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

}  // namespace

std::vector<char16_t> DecodeUtf8(std::string_view text) {
  std::vector<char16_t> units;
  std::size_t pos = 0;
  while (pos < text.size() && units.size() < kMaxTextUnits) {
    std::optional<char32_t> cp = NextCodePoint(text, &pos);
    if (!cp) {
      units.push_back(kReplacementCharacter);
    } else if (*cp <= 0xFFFF) {
      units.push_back(static_cast<char16_t>(*cp));
    } else {
      if (units.size() + 2 > kMaxTextUnits) break;
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      const char32_t v = *cp - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return units;
}

std::string EncodeText(std::string_view utf8) {
  const std::vector<char16_t> units = DecodeUtf8(utf8);
  std::string out;
  int current_table = -1;  // none
  auto emit = [&](std::uint8_t table, char byte) {
    if (table != current_table) {
      out += escpos::kEsc;
      out += escpos::kSelectCodeTable;
      out += static_cast<char>(table);
      current_table = table;
    }
    out += byte;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
      // Bypasses emit, so the selected table stays in force across ASCII and a later character of
      // the same table needs no new ESC t.
      out += static_cast<char>(unit);
    } else if (unit == kReplacementCharacter) {
      emit(0, kQuestionMark);
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      emit(0, kQuestionMark);  // one "?" for the whole pair
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
    } else if (const CodeTableEntry* row = LookUpCodeTable(unit)) {
      emit(row->table, static_cast<char>(row->byte));
    } else {
      emit(0, '\0');
    }
  }
  return out;
}
