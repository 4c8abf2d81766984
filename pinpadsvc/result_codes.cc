/*
 * Pairs the service's result codes with their texts in one table, which ErrorText formats from.
 */
#include "pinpadsvc/result_codes.h"

namespace pinpadsvc {
namespace {
// Replies carry these texts word for word: kBadJson, 200, appears as "Error: 0x000C8 Bad JSON
// format".
constexpr ErrorEntry kEntries[] = {
    {kFewParameters, "Few input parameters"},
    {kBadCommand, "Bad command"},
    {kTimeout, "Time out PinPad"},
    {kBadAnswer, "Bad answer from PinPad"},
    {kPressCancel, "Press Cancel"},
    {kWrongArgumentCount, "Wrong number arguments for this command"},
    {kKeyNotSaved, "Key not save"},
    {kNotFound, "PinPad not found"},
    {kReadNak, "Read NAK from PinPad"},
    {kReadEot, "Read EOT from PinPad"},
    {kBadJson, "Bad JSON format"},
    {kNoMid, "No parameter 'mid'"},
    {kNoAction, "No parameter 'action'"},
};
}  // namespace

const ServiceErrorTable& ErrorTable() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const ServiceErrorTable table{kEntries, nullptr};
  return table;
}

std::string ErrorText(ResultCode code) { return formatErrorText(code, ErrorTable()); }

}  // namespace pinpadsvc
