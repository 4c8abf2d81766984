// The trace file of the last input: an INI file whose section "0" holds, under key "0",
// the text of the latest request line read and, under key "1", the text held when the
// input ended. Never read by the service.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kTracePath[] = "./111.log";
inline constexpr char kTraceSection[] = "0";
inline constexpr char kTraceLineKey[] = "0";
inline constexpr char kTraceEndKey[] = "1";

/// The text as one INI value line: backslash, CR, LF and other control bytes written as
/// \\, \r, \n and \xHH, so a request line never breaks the file's form.
[[nodiscard]] std::string TraceValue(std::string_view text);

/// Sets `key` of the trace section; failures are ignored (the trace is a diagnostic).
void WriteTrace(const std::string& path, const char* key, std::string_view text);
