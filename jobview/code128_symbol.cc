/*
 * Encodes in one pass over the bytes: escapes and characters become symbol values, while the
 * current code set decides how each byte is read and which escapes are allowed. The values then
 * gain a check value, become a string of width digits and are drawn as boxes on the bitmap. Input
 * errors return before the symbol is touched, and its text is set only once drawing has succeeded.
 */
#include "jobview/code128_symbol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace jobview {
namespace {

// Bar and space widths in modules of symbol values 0 to 105, starting with a bar.
constexpr std::array<const char*, 106> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// One more element than the other patterns, 13 modules instead of 11, so that the symbol ends on a
// bar.
constexpr char kStop[] = "2331112";

// The order matters: sets are cast from the letter's distance to 'A' and added to kStartA, giving
// start values 103, 104 and 105.
enum class Set { kA, kB, kC };

constexpr int kShift = 98, kFnc1 = 102, kFnc2 = 97, kFnc3 = 96;
constexpr int kCodeA = 101, kCodeB = 100, kCodeC = 99;
constexpr int kStartA = 103;

// The value of character `c` in set A or B, or -1 when the set lacks it.
int CharacterValue(Set set, std::uint8_t c) {
  // Control characters follow the printable ones in set A: 0x00 gives 64 and 0x1F gives 95, while
  // 'A' (0x41) gives 33.
  if (set == Set::kA) {
    if (c < 0x20) return c + 64;
    if (c < 0x60) return c - 0x20;
    return -1;
  }
  return c >= 0x20 && c < 0x80 ? c - 0x20 : -1;
}

char Printable(std::uint8_t c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' '; }

}  // namespace

bool EncodePrinterCode128(std::string_view data, int module, int bar_height, Symbol* symbol,
                          std::string* error) {
  // Unsigned, so that bytes from 0x80 up cannot turn negative and pass the range tests as control
  // characters.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  if (data.size() < 2 || data[0] != '{' || data[1] < 'A' || data[1] > 'C') {
    *error = "Code 128 data does not start with a code set ({A, {B or {C)";
    return false;
  }
  Set set = static_cast<Set>(data[1] - 'A');
  std::vector<int> values{kStartA + static_cast<int>(set)};
  std::string text;
  for (std::size_t i = 2; i < data.size(); ++i) {
    const std::uint8_t c = byte(i);
    // A brace that is the last byte opens no escape and falls through as a literal brace.
    if (c == '{' && i + 1 < data.size() && byte(i + 1) != '{') {
      const std::uint8_t what = byte(++i);
      const bool c_set = set == Set::kC;
      if (what >= 'A' && what <= 'C') {
        const Set next = static_cast<Set>(what - 'A');
        // The change value would mean something else inside its own set: 101 in A and 100 in B are
        // FNC4, 99 in C is a digit pair.
        if (next == set) {
          *error = "Code 128 selects the code set it is in";
          return false;
        }
        values.push_back(next == Set::kA ? kCodeA : next == Set::kB ? kCodeB : kCodeC);
        set = next;
      } else if (what == '1') {
        values.push_back(kFnc1);
      } else if (what == 'S' && !c_set && i + 1 < data.size()) {
        // One character of the other set of A and B.
        const Set other = set == Set::kA ? Set::kB : Set::kA;
        const int value = CharacterValue(other, byte(++i));
        if (value < 0) {
          *error = "Code 128 shift before a character neither set has";
          return false;
        }
        values.push_back(kShift);
        values.push_back(value);
        // The set stays as it was, since a shift covers one character.
        text += Printable(byte(i));
      } else if ((what == '2' || what == '3' || what == '4') && !c_set) {
        values.push_back(what == '2'      ? kFnc2
                         : what == '3'    ? kFnc3
                         : set == Set::kA ? kCodeA  // FNC4 shares its value with the code change
                                          : kCodeB);
      } else {
        *error = "Code 128 {" + std::string(1, Printable(what)) + " not allowed here";
        return false;
      }
      continue;
    }
    if (c == '{') ++i;  // "{{" is one brace
    if (set == Set::kC) {
      if (c > 99) {
        *error = "Code 128 code set C byte " + std::to_string(c) + " is not a digit pair";
        return false;
      }
      values.push_back(c);
      // Always two digits, so byte 7 reads "07".
      text += static_cast<char>('0' + c / 10);
      text += static_cast<char>('0' + c % 10);
      continue;
    }
    const int value = CharacterValue(set, c);
    if (value < 0) {
      *error = "Code 128 byte 0x" + std::string(1, "0123456789ABCDEF"[c >> 4]) +
               std::string(1, "0123456789ABCDEF"[c & 15]) + " is not in code set " +
               (set == Set::kA ? "A" : "B");
      return false;
    }
    values.push_back(value);
    text += Printable(c);
  }
  if (values.size() < 2) {
    *error = "Code 128 without data";
    return false;
  }
  // The start value and the first value after it both weigh 1. For "{BA" the values are 104 and
  // 33, the sum is 137 and the check value 34.
  int check = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) check += values[i] * static_cast<int>(i);
  values.push_back(check % 103);

  std::string widths;
  // Every value is at most 105, so the index stays inside the table.
  for (int value : values) widths += kPatterns[value];
  widths += kStop;
  module = std::clamp(module, 1, 16);
  bar_height = std::max(1, bar_height);
  int modules = 0;
  for (char w : widths) modules += w - '0';
  Bitmap& bitmap = symbol->bitmap;
  if (!BlankSymbolBitmap(static_cast<long>(modules) * module, bar_height, &bitmap, error)) {
    return false;
  }
  int x = 0;
  // Six widths per pattern keep the alternation in step, so each symbol starts with a bar.
  bool bar = true;
  for (char w : widths) {
    const int dots = (w - '0') * module;
    if (bar) bitmap.SetBox(x, 0, dots, bar_height);
    x += dots;
    bar = !bar;
  }
  symbol->text = text;
  return true;
}

}  // namespace jobview
