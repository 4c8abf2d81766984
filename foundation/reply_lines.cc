/*
 * Builds each reply as one complete line ending in CR LF. The forms with a mid but no extra
 * members share StatusAndMid, whose opener carries the difference in spacing; the other two are
 * put together directly from fixed text and escaped values.
 */
#include "foundation/reply_lines.h"

#include "foundation/json_text.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// `opener` then the escaped status and mid: failures keep the blank after "status":.
std::string StatusAndMid(std::string_view opener, std::string_view status, std::string_view mid) {
  std::string line(opener);
  AppendJsonEscaped(line, status);
  line += "\",\"mid\":\"";
  AppendJsonEscaped(line, mid);
  line += "\"}";
  line += kLineEnd;
  return line;
}

}  // namespace

std::string SuccessReplyWithMid(std::string_view members, std::string_view mid) {
  std::string line = "{\"status\":\"success\",";
  // Goes in unescaped and with no comma added, so empty `members` gives
  // {"status":"success","mid":"7"}.
  line += members;
  line += "\"mid\":\"";
  AppendJsonEscaped(line, mid);
  line += "\"}";
  line += kLineEnd;
  return line;
}

std::string FailureReplyWithMid(std::string_view error_text, std::string_view mid) {
  return StatusAndMid("{\"status\": \"", error_text, mid);
}

std::string StatusMidReply(std::string_view status, std::string_view mid) {
  return StatusAndMid("{\"status\":\"", status, mid);
}

std::string StatusReply(std::string_view status) {
  std::string line = "{\"status\":\"";
  AppendJsonEscaped(line, status);
  line += "\"}";
  line += kLineEnd;
  return line;
}
