// UTF-8 texts of label objects and printer names to the UTF-16 the wide GDI and spooler
// calls take.
#pragma once

#include <string>
#include <string_view>

namespace labels {

/// `text` in UTF-16; a byte sequence that is not UTF-8 becomes U+FFFD, as the system decodes
/// it, so a text always draws.
[[nodiscard]] std::wstring Utf16(std::string_view text);

}  // namespace labels
