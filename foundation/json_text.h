// Escaping of texts placed into reply and event lines, so that a device name, a file name
// or a system message holding a quote, a backslash, a control byte or bytes that are not
// UTF-8 still gives one valid JSON line. All other bytes (valid UTF-8 included) pass
// unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// `"` -> `\"`, `\` -> `\\`, CR/LF/TAB -> `\r` `\n` `\t`, other bytes below 0x20 -> `\u00XX`;
/// each byte of a sequence that is not valid UTF-8 -> `\u00XX` too (the byte read as
/// Latin-1), so a text copied from outside never makes the line unreadable.
[[nodiscard]] std::string JsonEscape(std::string_view text);

/// Appends JsonEscape(text) to `out`.
void AppendJsonEscaped(std::string& out, std::string_view text);

/// The length of the valid UTF-8 sequence that starts text[at] (1 to 4), or 0 when the
/// byte there starts none: a stray continuation byte, an overlong form, a surrogate, a code
/// point above 10FFFF, or a sequence cut short.
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

/// True when all of `text` is valid UTF-8.
[[nodiscard]] bool IsValidUtf8(std::string_view text);

/// Appends `text` with only the bytes of invalid UTF-8 sequences written as `\u00XX`: the
/// last guard of a whole reply line, whose other bytes are already in their JSON form.
void AppendWithValidUtf8(std::string& out, std::string_view text);
