// Splitting of table files: lines end with CR, LF or CR LF, empty lines are skipped, fields
// are separated by TAB with no quoting or escaping. Works on the file text in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kMaxFields = 64;        // fields a line may hold
inline constexpr std::size_t kMaxHeaderField = 255;  // characters of a header field
inline constexpr std::size_t kHeaderFields = 4;      // table, id, group, origin
inline constexpr char kFieldSeparator = '\t';

/// One split line. `count` is the number of fields the line holds, which may exceed
/// kMaxFields; only the first kMaxFields are kept then.
struct TableRow {
  std::size_t count = 0;
  std::array<std::string_view, kMaxFields> fields;

  bool too_many() const { return count > kMaxFields; }
  std::string_view operator[](std::size_t i) const { return fields[i]; }
};

/// The non-empty lines of a table file's text, in order. The text ends at its end or at
/// its first NUL byte; a UTF-8 byte-order mark at its start is skipped. The views point into the
/// text, which must outlive them.
class TableLines {
 public:
  explicit TableLines(std::string_view text);
  /// Splits the next non-empty line into `row`; false when no line is left.
  bool Next(TableRow& row);

 private:
  std::string_view rest_;
};

/// A number read as the C library's atol does on a 32-bit long: leading blanks, an
/// optional sign, then digits up to the first other character (0 when there are none),
/// clamped to the 32-bit range; the result is taken as an unsigned 32-bit number.
[[nodiscard]] std::uint32_t ParseIdNumber(std::string_view text);
