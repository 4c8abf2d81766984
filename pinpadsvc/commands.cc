/*
 * Turns each JSON request object in a chunk into one call on the pad session and one reply line.
 * Dispatch walks the objects, and AnswerObject scans each into a fresh Request through kKeys,
 * where the "action" pair also picks the row of kActions to run. Faults found during the scan are
 * only recorded, and the action runs after the whole object has been accepted. Between objects
 * just the session's state and the first result carry over.
 */
#include "pinpadsvc/commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/command_shape.h"
#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "pinpadsvc/result_codes.h"

namespace pinpadsvc {
namespace {

// A value too long for this capacity makes the scan report an overflow, which AnswerObject answers
// with kBadJson.
constexpr ScannerVariant kVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

// Declared ahead because the table row types take Request as a parameter while Request itself
// points to an ActionEntry.
struct Request;
using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
using ActionEntry = command_shape::ActionEntry<ServiceState, Request>;

/// The fields of one request object, fresh for every object.
struct Request {
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  std::uint32_t port = 0;
  std::uint32_t baud = 0;
  std::string text;
  std::string account;
  std::string dc_mark;
  std::uint32_t amount = 0;
  std::string engine;  // empty: not set
  std::string key;
  std::string ksn;
  std::string mid;
  bool refused = false;  // a value beyond its field, or an amount no field can hold
  ResultCode result = kSuccess;
  std::string members;  // the reply members a success adds, each ending in a comma
};

// Copies `value` into a text field, refusing the request when it is longer than the field.
// A key given twice keeps its last value.
template <std::string Request::*field, std::size_t capacity>
void StoreText(ServiceState&, Request& request, std::string_view value) {
  // The flag is never cleared, so a later, shorter value for the same key does not rescue the
  // request. The value is stored even when refused, which lets the error reply still carry the
  // mid.
  if (value.size() > capacity) request.refused = true;
  (request.*field).assign(value);
}

// Declared ahead because kKeys needs its address, while its body needs kActions, which is defined
// further down.
void SetAction(ServiceState& state, Request& request, std::string_view value);

void SetAmount(ServiceState&, Request& request, std::string_view value) {
  std::optional<std::uint32_t> amount = pad::ParseAmount(value);
  // Refuses "-5" as well as 4294967296, which is one more than 32 bits can hold. The 0 stored then
  // is not used, since a refused request runs no action.
  if (!amount) request.refused = true;
  request.amount = amount.value_or(0);
}

// A new key needs a field in Request and a row here. Rows write their own fields, except that
// "action" also resets port and mid.
constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"port",
     [](ServiceState&, Request& r, std::string_view value) { r.port = pad::DecimalU32(value); }},
    {"baudRate",
     [](ServiceState&, Request& r, std::string_view value) { r.baud = pad::DecimalU32(value); }},
    {"string", &StoreText<&Request::text, pad::kDisplayCapacity>},
    {"account", &StoreText<&Request::account, pad::kAccountCapacity>},
    {"D/C", &StoreText<&Request::dc_mark, pad::kDcMarkCapacity>},
    {"amount", &SetAmount},
    {"engine", [](ServiceState&, Request& r, std::string_view value) { r.engine.assign(value); }},
    {"key", &StoreText<&Request::key, pad::kKeyCapacity>},
    {"ksn", &StoreText<&Request::ksn, pad::kKsnCapacity>},
    {"mid", &StoreText<&Request::mid, pad::kMidCapacity>},
};
static_assert(command_shape::WellFormed(kKeys));

// The "pinpad" list member.
void Search(ServiceState& state, Request& request) {
  std::string list = "\"pinpad\":[";
  // Empty before the first pad and a comma afterwards, so the list has no leading or trailing
  // comma whatever the number of pads.
  const char* separator = "";
  request.result = state.session.Search(request.port, [&](const FoundPad& pad) {
    list += separator;
    list += "{\"port\":\"" + std::to_string(pad.port) + "\",\"baudRate\":\"" +
            std::to_string(pad.baud) + "\"}";
    separator = ",";
  });
  // A list gathered before a failure is dropped. The closing comma is needed because the reply
  // puts "mid" after these members.
  if (request.result == kSuccess) request.members = list + "],";
}

// The "pin" member.
void PinRequest(ServiceState& state, Request& request) {
  std::string pin;
  request.result = state.session.RequestPin(request.account, request.dc_mark, request.amount,
                                            request.engine, &pin);
  if (request.result == kSuccess) {
    request.members = "\"pin\":\"";
    // The pad's answer is outside data, so it is escaped to keep the reply valid JSON. PinText
    // puts the PIN block before the key serial number.
    AppendJsonEscaped(request.members, pad::PinText(pin));
    request.members += "\",";
  }
}

// The work sits in the last column, which runs only once the object has passed every check in
// AnswerObject, so a refused request sends nothing to the pad.
constexpr ActionEntry kActions[] = {
    {"search", nullptr, &Search},
    {"init", nullptr,
     [](ServiceState& state, Request& request) {
       request.result = state.session.Init(request.port, request.baud);
     }},
    {"open", nullptr,
     [](ServiceState& state, Request& request) {
       request.result = state.session.Open(request.port, request.baud);
     }},
    {"check", nullptr,
     [](ServiceState& state, Request& request) { request.result = state.session.Check(); }},
    {"display", nullptr,
     [](ServiceState& state, Request& request) {
       request.result = state.session.Display(request.text);
     }},
    {"pinRequest", nullptr, &PinRequest},
    {"setKey", nullptr,
     [](ServiceState& state, Request& request) {
       request.result = state.session.SetKey(request.key, request.ksn);
     }},
    {"close", nullptr,
     [](ServiceState& state, Request& request) { request.result = state.session.Close(); }},
};
static_assert(command_shape::WellFormed(kActions));

// "action" clears port and mid, so those must follow it; an unknown name changes nothing
// else.
void SetAction(ServiceState& state, Request& request, std::string_view value) {
  // This is why {"mid":"7","action":"close"} is answered with kNoMid and an empty mid.
  request.port = 0;
  request.mid.clear();
  (void)command_shape::NameAction(kActions, state, request, value);
}

using RequestPairs = command_shape::TablePairs<ServiceState, Request>;

}  // namespace

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  // Stays empty until an object has been answered, so a success of the first object is not
  // overwritten by a failure of the second.
  std::optional<ResultCode> first;
  ForEachRequestObject(chunk, [&](std::size_t start) {
    ResultCode result = kSuccess;
    std::size_t next = AnswerObject(chunk, start, &result);
    if (!first) first = result;
    return next;
  });
  // A chunk without any object resets the stored result to success, so an older failure does not
  // linger.
  first_result_ = first.value_or(kSuccess);
  return LoopAction::kContinue;
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start, ResultCode* result) {
  Request request;
  RequestPairs pairs(kKeys, state_, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  // The order decides which error is reported when several apply: format, then action, then mid. A
  // depth other than 0 means a brace was left open, as in {"action":"close","x":{"y":1} where the
  // scan ends at depth 1.
  if (scan.depth != 0 || scan.overflow || request.refused) {
    request.result = kBadJson;
  } else if (request.action == nullptr) {
    request.result = kNoAction;
  } else if (request.mid.empty()) {
    request.result = kNoMid;
  } else {
    command_shape::RunAtEnd(state_, request);
  }
  const ResultCode rc = request.result;
  // Reached on every path, which keeps replies and objects one to one. On failure the mid is
  // whatever was read, possibly empty.
  sink_(rc == kSuccess ? SuccessReplyWithMid(request.members, request.mid)
                       : StatusMidReply(ErrorText(rc), request.mid));
  *result = rc;
  // Returned for refused objects too, so the objects behind a bad one are still looked for.
  return scan.next;
}

}  // namespace pinpadsvc
