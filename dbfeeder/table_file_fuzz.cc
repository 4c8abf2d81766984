// libFuzzer target for the table-file splitter: any bytes split into lines whose fields
// lie inside the text, hold no tab or line end, and together with their tabs make up
// exactly the non-empty lines of the text up to its first NUL (after a leading UTF-8
// byte-order mark).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dbfeeder/table_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view used = text.substr(0, text.find('\0'));
  std::size_t position =
      used.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // where the next line may start in `used`
  TableLines lines(text);
  TableRow row;
  while (lines.Next(row)) {
    Check(row.count >= 1);
    while (position < used.size() && IsLineEnd(used[position])) ++position;
    Check(position < used.size());
    const std::size_t kept = row.count < kMaxFields ? row.count : kMaxFields;
    for (std::size_t i = 0; i < kept; ++i) {
      const std::string_view field = row[i];
      // Each field starts where the previous one and its tab ended.
      Check(field.data() == used.data() + position);
      Check(field.find('\t') == std::string_view::npos);
      for (char c : field) Check(!IsLineEnd(c));
      (void)ParseIdNumber(field);
      position += field.size();
      if (i + 1 < row.count) {
        Check(position < used.size() && used[position] == '\t');
        ++position;
      }
    }
    if (row.count > kMaxFields) {
      // The fields beyond the limit are counted but not kept: skip them in the text.
      std::size_t tabs = 0;
      while (position < used.size() && !IsLineEnd(used[position])) {
        if (used[position++] == '\t') ++tabs;
      }
      Check(tabs == row.count - kMaxFields - 1);
    }
    Check(position == used.size() || IsLineEnd(used[position]));
  }
  while (position < used.size() && IsLineEnd(used[position])) ++position;
  Check(position == used.size());
  return 0;
}
