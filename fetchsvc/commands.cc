#include "fetchsvc/commands.h"

#include <string_view>

#include "fetchsvc/percent_encode.h"
#include "fetchsvc/result_codes.h"
#include "fetchsvc/transfer_lines.h"
#include "foundation/name_table.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"

namespace {

constexpr ScannerVariant kVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

struct ActionEntry;

struct Request {
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  ResultCode result = kSuccess;         // the first refusal; later keys are then ignored
  std::string mid;
  std::string pending_name;  // an "n" waiting for its "v"
};

// Applies one pair's value as the pair completes; a code other than kSuccess refuses the
// request.
using KeyHandler = ResultCode (*)(ServiceState& state, Request& request, std::string_view value);

struct KeyEntry {
  std::string_view name;
  KeyHandler apply;
};

// A text that names a file, a host or data sent must not be cut: it is refused instead.
ResultCode StoreWhole(std::string_view value, std::size_t capacity, std::string* into) {
  if (value.size() > capacity) return fetchsvc::kBadJson;
  *into = value;
  return kSuccess;
}

// A key whose value is stored whole in one of the state's texts.
template <auto part, auto field, std::size_t capacity>
ResultCode StoreInState(ServiceState& state, Request&, std::string_view value) {
  return StoreWhole(value, capacity, &(state.*part.*field));
}

ResultCode Method(ServiceState& state, Request&, std::string_view value) {
  if (value != "GET" && value != "POST") return fetchsvc::kBadMethod;
  state.stream.method = value;
  return kSuccess;
}

ResultCode Progress(ServiceState& state, Request&, std::string_view value) {
  if (value != "true" && value != "false") return fetchsvc::kBadProgress;
  state.stream.progress = value == "true";
  return kSuccess;
}

// A "v" without its own "n" is sent with an empty name.
ResultCode ParamValue(ServiceState& state, Request& request, std::string_view value) {
  auto& parameters = state.stream.parameters;
  FormParameter parameter{std::move(request.pending_name), PercentEncode(value)};
  request.pending_name.clear();
  if (parameter.value.size() > kParamValueCapacity || parameters.size() == kMaxParameters) {
    return fetchsvc::kBadJson;
  }
  parameters.push_back(std::move(parameter));
  return kSuccess;
}

// The name and mid are only shown, so an overlong one is cut rather than refused.
constexpr KeyEntry kKeys[] = {
    {"streamFolder",
     &StoreInState<&ServiceState::folders, &TransferFolders::stream, kFolderCapacity>},
    {"saveFolder", &StoreInState<&ServiceState::folders, &TransferFolders::save, kFolderCapacity>},
    {"method", &Method},
    {"progress", &Progress},
    {"name",
     [](ServiceState& state, Request&, std::string_view value) {
       state.stream.name = value.substr(0, kNameCapacity);
       return kSuccess;
     }},
    {"url", &StoreInState<&ServiceState::stream, &StreamRequest::url, kUrlCapacity>},
    {"saveAs", &StoreInState<&ServiceState::stream, &StreamRequest::save_as, kSaveAsCapacity>},
    {"n",
     [](ServiceState&, Request& request, std::string_view value) {
       return StoreWhole(value, kParamNameCapacity, &request.pending_name);
     }},
    {"v", &ParamValue},
    {"mid",
     [](ServiceState&, Request& request, std::string_view value) {
       request.mid = value.substr(0, kMidCapacity);
       return kSuccess;
     }},
};

// `start` runs when the "action" pair names the action, `run` at the end of the object.
using ActionStart = void (*)(ServiceState& state, Request& request);
using ActionHandler = ResultCode (*)(ServiceState& state, FetchContext& context,
                                     const Request& request);

struct ActionEntry {
  std::string_view name;
  ActionStart start;
  ActionHandler run;
  bool answers_with_stream_lines;  // "complete" or "error" with the name, not status and mid
};

void StartInitialize(ServiceState& state, Request& request) {
  state.folders = {};
  state.initialized = false;
  request.mid.clear();
}

ResultCode Initialize(ServiceState& state, FetchContext& /*context*/, const Request& request) {
  ResultCode code = kSuccess;
  if (state.folders.stream.empty()) {
    code = fetchsvc::kNoStreamFolder;
  } else if (state.folders.save.empty()) {
    code = fetchsvc::kNoSaveFolder;
  } else if (request.mid.empty()) {
    code = fetchsvc::kNoMid;
  }
  state.initialized = code == kSuccess;
  return code;
}

void StartStream(ServiceState& state, Request& request) {
  state.stream = {};
  request.pending_name.clear();
}

ResultCode Stream(ServiceState& state, FetchContext& context, const Request& /*request*/) {
  if (state.stream.method.empty()) return fetchsvc::kNoMethod;
  if (state.stream.name.empty()) return fetchsvc::kNoName;
  if (state.stream.url.empty()) return fetchsvc::kNoUrl;
  // Without folders the paths would name the file system's root.
  if (!state.initialized) return fetchsvc::kNoStreamFolder;
  return FetchFile(state.folders, state.stream, context, &state.status_text);
}

constexpr ActionEntry kActions[] = {
    {"initialize", &StartInitialize, &Initialize, false},
    {"stream", &StartStream, &Stream, true},
};

// Applies the pairs of one request object as they arrive.
class RequestPairs final : public PairHandler {
 public:
  RequestPairs(ServiceState& state, Request& request) : state_(state), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    if (key == "action") {
      SetAction(value);
      return;
    }
    if (request_.result != kSuccess) return;  // only a further action still takes effect
    if (const KeyEntry* entry = FindByName(kKeys, key)) {
      request_.result = entry->apply(state_, request_, value);
    }
  }

 private:
  void SetAction(std::string_view value) {
    const ActionEntry* entry = FindByName(kActions, value);
    if (entry == nullptr) {
      if (request_.result == kSuccess) request_.result = fetchsvc::kBadAction;
      return;
    }
    request_.action = entry;
    entry->start(state_, request_);
  }

  ServiceState& state_;
  Request& request_;
};

}  // namespace

CommandDispatcher::CommandDispatcher(FetchContext& context)
    : context_(context), errors_(fetchsvc::ErrorTable(&state_.status_text)) {}

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  ForEachRequestObject(chunk, [&](std::size_t start) { return AnswerObject(chunk, start); });
  return LoopAction::kContinue;
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start) {
  Request request;
  RequestPairs pairs(state_, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  if (request.result == kSuccess) {
    if (scan.empty) {
      request.result = fetchsvc::kNoAction;
    } else if (scan.overflow || scan.depth != 0) {
      request.result = fetchsvc::kBadJson;
    } else if (request.action == nullptr) {
      request.result = fetchsvc::kNoAction;
    } else {
      request.result = request.action->run(state_, context_, request);
    }
  }

  const ResultCode rc = request.result;
  if (request.action == nullptr || !request.action->answers_with_stream_lines) {
    context_.writer.WriteLine(
        StatusMidReply(rc == kSuccess ? "success" : formatErrorText(rc, errors_), request.mid));
  } else if (rc == kSuccess) {
    context_.writer.WriteLine(CompleteLine(state_.stream.name));
  } else {
    context_.writer.WriteLine(StreamErrorLine(state_.stream.name, formatErrorText(rc, errors_)));
  }
  return scan.next;
}
