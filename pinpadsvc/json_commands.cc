/*
 * Answers JSON requests by filling a PadRequest pair by pair and then calling the matching
 * PadSession method. HandleChunk finds the objects, AnswerObject scans one through PadPairHandler
 * and checks it, and RunAction picks the handler. Action names become PadAction values during the
 * scan, and a second table maps those to handlers afterwards. The session is shared by all
 * requests, while each request's fields start empty.
 */
#include "pinpadsvc/json_commands.h"

#include <optional>

#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/reply_lines.h"
#include "pinpadsvc/pad_codes.h"

namespace {

constexpr ScannerVariant kVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

struct ActionName {
  std::string_view name;
  PadAction action;
};

// The spelling must match exactly, including the capital in "pinRequest". A new action needs a
// PadAction value, a row here and a row in kActions.
constexpr ActionName kActionNames[] = {
    {"search", PadAction::kSearch},   {"init", PadAction::kInit},
    {"open", PadAction::kOpen},       {"check", PadAction::kCheck},
    {"display", PadAction::kDisplay}, {"pinRequest", PadAction::kPinRequest},
    {"setKey", PadAction::kSetKey},   {"close", PadAction::kClose},
};

// An action's work. `members` receives the reply members a success adds, each ending in
// a comma ("pinpad" list, "pin").
using ActionHandler = ResultCode (*)(PadSession&, const PadRequest&, std::string* members);

// Builds the list while the session reports pads through the callback. Two pads give
// {"port":"3","baudRate":"1200"},{"port":"7","baudRate":"1200"} between the brackets.
ResultCode Search(PadSession& session, const PadRequest& request, std::string* members) {
  std::string list = "\"pinpad\":[";
  const char* separator = "";
  ResultCode rc = session.Search(request.port, [&](const FoundPad& pad) {
    list += separator;
    list += "{\"port\":\"" + std::to_string(pad.port) + "\",\"baudRate\":\"" +
            std::to_string(pad.baud) + "\"}";
    separator = ",";
  });
  // On failure the members stay empty, even if some pads had already been reported.
  if (rc == kSuccess) *members = list + "],";
  return rc;
}

ResultCode Init(PadSession& session, const PadRequest& request, std::string*) {
  return session.Init(request.port, request.baud);
}

ResultCode Open(PadSession& session, const PadRequest& request, std::string*) {
  return session.Open(request.port, request.baud);
}

ResultCode Check(PadSession& session, const PadRequest&, std::string*) { return session.Check(); }

ResultCode Display(PadSession& session, const PadRequest& request, std::string*) {
  return session.Display(request.text);
}

// The PIN text is written only on success and is escaped first, because it comes from the pad and
// could otherwise break the JSON string.
ResultCode PinRequest(PadSession& session, const PadRequest& request, std::string* members) {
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

ResultCode SetKey(PadSession& session, const PadRequest& request, std::string*) {
  return session.SetKey(request.key, request.ksn);
}

ResultCode Close(PadSession& session, const PadRequest&, std::string*) { return session.Close(); }

struct ActionEntry {
  PadAction action;
  ActionHandler handler;
};

// Kept apart from the names so that the scan only records which action is wanted and the session
// is not touched until the request is accepted.
constexpr ActionEntry kActions[] = {
    {PadAction::kSearch, Search},   {PadAction::kInit, Init},
    {PadAction::kOpen, Open},       {PadAction::kCheck, Check},
    {PadAction::kDisplay, Display}, {PadAction::kPinRequest, PinRequest},
    {PadAction::kSetKey, SetKey},   {PadAction::kClose, Close},
};

// Copies `value` into a text field, refusing the request when it is longer than the field.
void StoreText(std::string_view value, std::size_t capacity, std::string* field, bool* refused) {
  // Sets the flag but never clears it, so one overlong value refuses the request even if the key
  // is repeated with a short one.
  if (value.size() > capacity) *refused = true;
  field->assign(value);
}

ResultCode RunAction(PadSession& session, const PadRequest& request, std::string* members) {
  for (const ActionEntry& entry : kActions) {
    if (entry.action == request.action) return entry.handler(session, request, members);
  }
  // AnswerObject has already turned away kNone, so this is reached only by an action that has a
  // name but no row in kActions.
  return pad::kNoAction;
}

}  // namespace

void PadPairHandler::OnPair(std::string_view key, std::string_view value) {
  PadRequest& r = request_;
  if (key == "action") {
    // Done before the name is looked up, so even an unknown action clears both fields. A port or
    // mid given earlier in the object is lost.
    r.port = 0;
    r.mid.clear();
    for (const ActionName& entry : kActionNames) {
      // An unknown name leaves the action as it was: kNone at first, or the one set by an earlier
      // "action" pair.
      if (entry.name == value) r.action = entry.action;
    }
  } else if (key == "port") {
    r.port = pad::DecimalU32(value);
  } else if (key == "baudRate") {
    r.baud = pad::DecimalU32(value);
  } else if (key == "string") {
    StoreText(value, pad::kDisplayCapacity, &r.text, &r.refused);
  } else if (key == "account") {
    StoreText(value, pad::kAccountCapacity, &r.account, &r.refused);
  } else if (key == "D/C") {
    StoreText(value, pad::kDcMarkCapacity, &r.dc_mark, &r.refused);
  } else if (key == "amount") {
    std::optional<std::uint32_t> amount = pad::ParseAmount(value);
    // A missing "amount" keeps the default 0 and is not refused; only a value that ParseAmount
    // rejects is.
    if (!amount) r.refused = true;
    r.amount = amount.value_or(0);
  } else if (key == "engine") {
    r.engine.assign(value);
  } else if (key == "key") {
    StoreText(value, pad::kKeyCapacity, &r.key, &r.refused);
  } else if (key == "ksn") {
    StoreText(value, pad::kKsnCapacity, &r.ksn, &r.refused);
  } else if (key == "mid") {
    StoreText(value, pad::kMidCapacity, &r.mid, &r.refused);
  }
}

ResultCode JsonCommands::HandleChunk(char* chunk) {
  std::optional<ResultCode> first;
  ForEachRequestObject(chunk, [&](std::size_t start) {
    ResultCode result = kSuccess;
    std::size_t next = AnswerObject(chunk, start, &result);
    // Later results are still sent as replies but do not change what the caller gets back.
    if (!first) first = result;
    return next;
  });
  // With no object in the chunk there is nothing to report, which counts as success.
  return first.value_or(kSuccess);
}

std::size_t JsonCommands::AnswerObject(char* chunk, std::size_t start, ResultCode* result) {
  PadRequest request;
  PadPairHandler handler(request);
  ScanResult scan = ScanObject(chunk, start, kVariant, handler);
  ResultCode rc = kSuccess;
  std::string members;
  // Format faults win over a missing action, and that wins over a missing mid. All three are
  // settled before RunAction, so a rejected request has no effect on the pad.
  if (scan.depth != 0 || scan.overflow || request.refused) {
    rc = pad::kBadJson;
  } else if (request.action == PadAction::kNone) {
    rc = pad::kNoAction;
  } else if (request.mid.empty()) {
    rc = pad::kNoMid;
  } else {
    rc = RunAction(session_, request, &members);
  }
  // The single place where a reply is sent, so each object gets exactly one line whichever branch
  // was taken.
  sink_(rc == kSuccess ? SuccessReplyWithMid(members, request.mid)
                       : StatusMidReply(pad::ErrorText(rc), request.mid));
  *result = rc;
  return scan.next;
}
