/*
 * Builds the service's error table from constant texts plus one text that is read through a
 * pointer each time it is asked for.
 */
#include "fetchsvc/result_codes.h"

#include <array>
#include <optional>

namespace fetchsvc {
namespace {
// The count must match the list: an extra entry fails to compile, a missing one leaves a
// value-initialised entry at the end.
constexpr std::array<ErrorEntry, 17> kEntries{{
    {kBadJson, "Bad JSON format"},
    {kBadMethod, "Bad param 'method'"},
    {kBadProgress, "Bad param 'progress'"},
    {kNoMid, "No parameter 'mid'"},
    {kNoStreamFolder, "No parameter 'streamFolder'"},
    {kNoSaveFolder, "No parameter 'saveFolder'"},
    {kNoMethod, "No parameter 'method'"},
    {kNoName, "No parameter 'name'"},
    {kNoUrl, "No parameter 'url'"},
    {kBadAction, "Bad param 'action'"},
    {kNoAction, "No parameter 'action'"},
    {kHostUnresolved, "Host is unresolved"},
    {kSendFailed, "Error send to Host"},
    {kRecvFailed, "Error recv from Host"},
    {kUnknownFileSize, "Unknown file size"},
    {kTlsFailed, "SSL_connect return ERROR"},
    {kRecvTimeout, "TimeOut recv from Host"},
}};
}  // namespace

ServiceErrorTable ErrorTable(const std::string* status_text) {
  ServiceErrorTable table;
  table.entries = kEntries;
  // The lambda keeps the pointer, not the string, so a status text stored after this call is still
  // picked up.
  table.dynamic_text = [status_text](ResultCode code) -> std::optional<std::string> {
    if (code == kHttpRefused) return *status_text;
    return std::nullopt;
  };
  return table;
}

}  // namespace fetchsvc
