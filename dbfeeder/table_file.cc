/*
 * Cuts a table file's text into lines and fields without copying, and reads id numbers. The
 * constructor trims the text once, then each Next call takes one line off the front of what is
 * left, so a text can be walked only once per object.
 */
#include "dbfeeder/table_file.h"

#include <cstring>
#include <limits>

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// What many Windows editors write at the start of a UTF-8 file; never part of a table name.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

TableLines::TableLines(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul != nullptr) text = text.substr(0, static_cast<const char*>(nul) - text.data());
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  rest_ = text;
}

bool TableLines::Next(TableRow& row) {
  std::size_t begin = 0;
  while (begin < rest_.size() && IsLineEnd(rest_[begin])) ++begin;
  if (begin == rest_.size()) {
    rest_ = {};
    return false;
  }
  row.count = 0;
  std::size_t field_start = begin;
  std::size_t i = begin;
  for (; i < rest_.size() && !IsLineEnd(rest_[i]); ++i) {
    if (rest_[i] != kFieldSeparator) continue;
    // Fields past the limit are counted but not stored, which is how too_many() learns of them.
    // Entries from count onwards are not cleared and may still hold an earlier line's views.
    if (row.count < kMaxFields) row.fields[row.count] = rest_.substr(field_start, i - field_start);
    ++row.count;
    field_start = i + 1;
  }
  // The last field has no separator after it, so a line with n tabs has n + 1 fields:
  // "items\tid\t\t" gives four, the last two empty.
  if (row.count < kMaxFields) row.fields[row.count] = rest_.substr(field_start, i - field_start);
  ++row.count;
  // The line end stays in rest_; the next call skips it together with any empty lines.
  rest_.remove_prefix(i);
  return true;
}

std::uint32_t ParseIdNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits stop counting once the value is past 2147483648, so it never exceeds 21474836489 and
    // cannot overflow 64 bits, however long the text.
    if (value <= kMax + 1) value = value * 10 + (text[i] - '0');
  }
  if (negative) {
    value = value > kMax + 1 ? -(kMax + 1) : -value;
  } else if (value > kMax) {
    value = kMax;
  }
  // "-1" becomes 4294967295, and "3000000000" was clamped to 2147483647 above.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}
