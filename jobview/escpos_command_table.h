// How many parameter bytes each ESC/POS command takes, for the commands the receipt reader
// does not draw: each is consumed whole, so its parameters never print as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jobview {

struct CommandSpan {
  enum class Kind { kKnown, kTruncated, kUnknown };
  Kind kind = Kind::kUnknown;
  std::size_t parameters = 0;  // bytes after the command byte
  std::string name;            // for the note, e.g. "FS C (Kanji code system)"
};

/// The span of command `prefix` `command` (prefix ESC, GS, FS or DLE) whose parameter bytes
/// start `after`; kTruncated when they run past the end of the job.
[[nodiscard]] CommandSpan MeasureCommand(char prefix, std::uint8_t command, std::string_view after);

/// "ESC", "GS", "FS" or "DLE" for those prefixes.
[[nodiscard]] const char* PrefixName(char prefix);

}  // namespace jobview
