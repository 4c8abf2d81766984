// Escaping of texts placed into reply and event lines, so that a device name, a file name
// or a system message holding a quote, a backslash or a control byte still gives one valid
// JSON line. All other bytes (UTF-8 included) pass unchanged.
#pragma once

#include <string>
#include <string_view>

/// `"` -> `\"`, `\` -> `\\`, CR/LF/TAB -> `\r` `\n` `\t`, other bytes below 0x20 -> `\u00XX`.
[[nodiscard]] std::string JsonEscape(std::string_view text);

/// Appends JsonEscape(text) to `out`.
void AppendJsonEscaped(std::string& out, std::string_view text);
