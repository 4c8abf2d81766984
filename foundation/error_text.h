// The error text every reply carries in "status": "Error: 0x%05lX " followed by the
// system's message (codes above 0x10000) or the service's own text.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "foundation/result_code.h"

struct ErrorEntry {
  ResultCode code;
  const char* text;
};

/// One service's code table. `dynamic_text`, where set, is asked first and may supply the
/// text of a code whose wording is not fixed (the transfer service's code 1 carries the
/// status text of the last HTTP response).
struct ServiceErrorTable {
  std::span<const ErrorEntry> entries;
  std::function<std::optional<std::string>(ResultCode)> dynamic_text;
};

/// "Error: 0x000C8 " for 200: the prefix of every error text, whatever follows it.
[[nodiscard]] std::string ErrorPrefix(ResultCode code);

/// "Error: 0x000C8 Bad JSON format" for 200 in a table that names it; codes above 0x10000
/// take strerror's text for (code & 0xFFFF) without any line end; 0x10000, 0 and codes the
/// table lacks read "Unknown error". The result is at most `max_len` bytes.
[[nodiscard]] std::string formatErrorText(ResultCode code, const ServiceErrorTable& table,
                                          std::size_t max_len = 1023);
