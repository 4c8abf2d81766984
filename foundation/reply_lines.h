// The three families of reply lines. Texts (status, mid, member values) are JSON-escaped;
// every other byte of the forms stays exact.
#pragma once

#include <string>
#include <string_view>

/// dbfeeder, periphsvc success: {"status":"success",<members>"mid":"<mid>"}\r\n
/// `members` is pre-formatted, each member ending with a comma.
[[nodiscard]] std::string SuccessReplyWithMid(std::string_view members, std::string_view mid);

/// dbfeeder, periphsvc failure: {"status": "<text>","mid":"<mid>"}\r\n (blank after colon)
[[nodiscard]] std::string FailureReplyWithMid(std::string_view error_text, std::string_view mid);

/// pinpadsvc, fetchsvc: {"status":"<status>","mid":"<mid>"}\r\n
[[nodiscard]] std::string StatusMidReply(std::string_view status, std::string_view mid);

/// labelsvc: {"status":"<status>"}\r\n
[[nodiscard]] std::string StatusReply(std::string_view status);
