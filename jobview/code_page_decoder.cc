#include "jobview/code_page_decoder.h"

#include <unordered_map>

#include "periphsvc/code_table_map.h"

namespace jobview {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The map sends a few capitals to their small letter's byte as a look-alike (Latin-1
// capitals 0x20 below the small letter, Latin Extended capitals 1 below). The printer
// shows the small letter, so a capital loses to it.
bool IsLookAlikeOf(char32_t capital, char32_t other) {
  return other == capital + 0x20 || (capital >= 0x100 && other == capital + 1);
}

class ReverseMap {
 public:
  ReverseMap() {
    for (const CodeTableEntry& row : CodeTableRows()) {
      if (row.byte < 0x80) continue;  // ASCII prints as itself; rows there are look-alikes
      const std::uint32_t key = Key(row.table, row.byte);
      auto [it, inserted] = map_.try_emplace(key, row.code_point);
      if (inserted) continue;
      // Rows ascend by code point, so `it` holds a smaller one: keep it unless it is the
      // look-alike capital of this one.
      if (IsLookAlikeOf(it->second, row.code_point)) it->second = row.code_point;
    }
  }

  char32_t Find(std::uint8_t table, std::uint8_t byte) const {
    auto it = map_.find(Key(table, byte));
    return it == map_.end() ? kReplacement : it->second;
  }

 private:
  static std::uint32_t Key(std::uint8_t table, std::uint8_t byte) {
    return static_cast<std::uint32_t>(table) << 8 | byte;
  }
  std::unordered_map<std::uint32_t, char32_t> map_;
};

}  // namespace

char32_t DecodeCodeTableByte(std::uint8_t table, std::uint8_t byte) {
  if (byte < 0x80) return byte;
  static const ReverseMap map;
  return map.Find(table, byte);
}

void AppendUtf8(char32_t c, std::string* out) {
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
