// The stream lines of a transfer. They carry the request's name (JSON-escaped), not its mid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// {"status":"begin","name":"<name>"}\r\n once the request has been sent.
[[nodiscard]] std::string BeginLine(std::string_view name);
/// {"event":"progress","name":"<name>","bytesLoaded":"<n>","bytesTotal":"<n>"}\r\n
[[nodiscard]] std::string ProgressLine(std::string_view name, std::uint64_t loaded,
                                       std::uint64_t total);
/// {"event":"complete","name":"<name>"}\r\n
[[nodiscard]] std::string CompleteLine(std::string_view name);
/// {"status":"error","name":"<name>","msg":"<error text>"}\r\n
[[nodiscard]] std::string StreamErrorLine(std::string_view name, std::string_view error_text);
