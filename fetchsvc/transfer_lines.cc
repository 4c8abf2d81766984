/*
 * Builds each stream line by joining fixed JSON pieces with escaped text and a closing CR LF. The
 * functions keep no state, so the order of lines is up to the caller.
 */
#include "fetchsvc/transfer_lines.h"

#include "foundation/json_text.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";

// Adds the surrounding quotes itself, so callers paste the result in bare.
std::string Quoted(std::string_view text) {
  std::string s = "\"";
  AppendJsonEscaped(s, text);
  s += '"';
  return s;
}
}  // namespace

std::string BeginLine(std::string_view name) {
  return "{\"status\":\"begin\",\"name\":" + Quoted(name) + "}" + std::string(kLineEnd);
}

// Both counts travel as JSON strings, not numbers: 5 of 10 gives "5" and "10".
std::string ProgressLine(std::string_view name, std::uint64_t loaded, std::uint64_t total) {
  return "{\"event\":\"progress\",\"name\":" + Quoted(name) + ",\"bytesLoaded\":\"" +
         std::to_string(loaded) + "\",\"bytesTotal\":\"" + std::to_string(total) + "\"}" +
         std::string(kLineEnd);
}

std::string CompleteLine(std::string_view name) {
  return "{\"event\":\"complete\",\"name\":" + Quoted(name) + "}" + std::string(kLineEnd);
}

std::string StreamErrorLine(std::string_view name, std::string_view error_text) {
  return "{\"status\":\"error\",\"name\":" + Quoted(name) + ",\"msg\":" + Quoted(error_text) + "}" +
         std::string(kLineEnd);
}
