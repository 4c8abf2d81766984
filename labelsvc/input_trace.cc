/*
 * Escapes a text so that it fits one INI value line and stores it in the trace section.
 */
#include "labelsvc/input_trace.h"

#include "foundation/ini_profile.h"

std::string TraceValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Doubled so that a backslash already in the text cannot be taken for an escape made here.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      // High digit first: 0x1B becomes \x1B.
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void WriteTrace(const std::string& path, const char* key, std::string_view text) {
  (void)WriteProfileString(path, kTraceSection, key, TraceValue(text));
}
