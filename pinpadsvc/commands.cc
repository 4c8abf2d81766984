#include "pinpadsvc/commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/name_table.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "pinpadsvc/result_codes.h"

namespace {

constexpr ScannerVariant kVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

struct ActionEntry;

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
};

// Applies one pair's value as the pair completes. A key given twice keeps its last value.
using KeyHandler = void (*)(Request& request, std::string_view value);

struct KeyEntry {
  std::string_view name;
  KeyHandler apply;
};

// Copies `value` into a text field, refusing the request when it is longer than the field.
template <std::string Request::*field, std::size_t capacity>
void StoreText(Request& request, std::string_view value) {
  if (value.size() > capacity) request.refused = true;
  (request.*field).assign(value);
}

void SetAction(Request& request, std::string_view value);

void SetAmount(Request& request, std::string_view value) {
  std::optional<std::uint32_t> amount = pad::ParseAmount(value);
  if (!amount) request.refused = true;
  request.amount = amount.value_or(0);
}

constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"port", [](Request& r, std::string_view value) { r.port = pad::DecimalU32(value); }},
    {"baudRate", [](Request& r, std::string_view value) { r.baud = pad::DecimalU32(value); }},
    {"string", &StoreText<&Request::text, pad::kDisplayCapacity>},
    {"account", &StoreText<&Request::account, pad::kAccountCapacity>},
    {"D/C", &StoreText<&Request::dc_mark, pad::kDcMarkCapacity>},
    {"amount", &SetAmount},
    {"engine", [](Request& r, std::string_view value) { r.engine.assign(value); }},
    {"key", &StoreText<&Request::key, pad::kKeyCapacity>},
    {"ksn", &StoreText<&Request::ksn, pad::kKsnCapacity>},
    {"mid", &StoreText<&Request::mid, pad::kMidCapacity>},
};

// An action's work. `members` receives the reply members a success adds, each ending in
// a comma ("pinpad" list, "pin").
using ActionHandler = ResultCode (*)(PadSession&, const Request&, std::string* members);

struct ActionEntry {
  std::string_view name;
  ActionHandler run;
};

ResultCode Search(PadSession& session, const Request& request, std::string* members) {
  std::string list = "\"pinpad\":[";
  const char* separator = "";
  ResultCode rc = session.Search(request.port, [&](const FoundPad& pad) {
    list += separator;
    list += "{\"port\":\"" + std::to_string(pad.port) + "\",\"baudRate\":\"" +
            std::to_string(pad.baud) + "\"}";
    separator = ",";
  });
  if (rc == kSuccess) *members = list + "],";
  return rc;
}

ResultCode PinRequest(PadSession& session, const Request& request, std::string* members) {
  std::string pin;
  ResultCode rc =
      session.RequestPin(request.account, request.dc_mark, request.amount, request.engine, &pin);
  if (rc == kSuccess) {
    *members = "\"pin\":\"";
    AppendJsonEscaped(*members, pad::PinText(pin));
    *members += "\",";
  }
  return rc;
}

constexpr ActionEntry kActions[] = {
    {"search", &Search},
    {"init", [](PadSession& session, const Request& request,
                std::string*) { return session.Init(request.port, request.baud); }},
    {"open", [](PadSession& session, const Request& request,
                std::string*) { return session.Open(request.port, request.baud); }},
    {"check", [](PadSession& session, const Request&, std::string*) { return session.Check(); }},
    {"display", [](PadSession& session, const Request& request,
                   std::string*) { return session.Display(request.text); }},
    {"pinRequest", &PinRequest},
    {"setKey", [](PadSession& session, const Request& request,
                  std::string*) { return session.SetKey(request.key, request.ksn); }},
    {"close", [](PadSession& session, const Request&, std::string*) { return session.Close(); }},
};

// "action" clears port and mid, so those must follow it; an unknown name changes nothing
// else.
void SetAction(Request& request, std::string_view value) {
  request.port = 0;
  request.mid.clear();
  if (const ActionEntry* entry = FindByName(kActions, value)) request.action = entry;
}

// Collects the pairs of one object in order, through the key table.
using RequestPairs = KeyTablePairs<Request, KeyEntry>;

}  // namespace

ResultCode CommandDispatcher::Dispatch(char* chunk) {
  std::optional<ResultCode> first;
  ForEachRequestObject(chunk, [&](std::size_t start) {
    ResultCode result = kSuccess;
    std::size_t next = AnswerObject(chunk, start, &result);
    if (!first) first = result;
    return next;
  });
  return first.value_or(kSuccess);
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start, ResultCode* result) {
  Request request;
  RequestPairs pairs(kKeys, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  ResultCode rc = kSuccess;
  std::string members;
  if (scan.depth != 0 || scan.overflow || request.refused) {
    rc = pinpadsvc::kBadJson;
  } else if (request.action == nullptr) {
    rc = pinpadsvc::kNoAction;
  } else if (request.mid.empty()) {
    rc = pinpadsvc::kNoMid;
  } else {
    rc = request.action->run(session_, request, &members);
  }
  sink_(rc == kSuccess ? SuccessReplyWithMid(members, request.mid)
                       : StatusMidReply(pinpadsvc::ErrorText(rc), request.mid));
  *result = rc;
  return scan.next;
}
