#include "fetchsvc/commands.h"

#include <string_view>

#include "fetchsvc/percent_encode.h"
#include "fetchsvc/result_codes.h"
#include "fetchsvc/transfer_lines.h"
#include "foundation/command_shape.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"

namespace fetchsvc {
namespace {

constexpr ScannerVariant kVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

// The stream lines ("complete" or "error" with the name) in place of status and mid.
struct AnswerForm {
  bool stream_lines = false;
};

struct Request;
using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
using ActionEntry = command_shape::ActionEntry<ServiceState, Request, AnswerForm>;

struct Request {
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  ResultCode result = kSuccess;         // the first refusal; later keys are then ignored
  std::string mid;
  std::string pending_name;  // an "n" waiting for its "v"

  void Fail(ResultCode code) {
    if (result == kSuccess) result = code;
  }
};

// A text that names a file, a host or data sent must not be cut: it is refused instead.
ResultCode StoreWhole(std::string_view value, std::size_t capacity, std::string* into) {
  if (value.size() > capacity) return kBadJson;
  *into = value;
  return kSuccess;
}

// A key whose value is stored whole in one of the state's texts.
template <auto part, auto field, std::size_t capacity>
void StoreInState(ServiceState& state, Request& request, std::string_view value) {
  request.Fail(StoreWhole(value, capacity, &(state.*part.*field)));
}

void Method(ServiceState& state, Request& request, std::string_view value) {
  if (value != "GET" && value != "POST") return request.Fail(kBadMethod);
  state.stream.method = value;
}

void Progress(ServiceState& state, Request& request, std::string_view value) {
  if (value != "true" && value != "false") return request.Fail(kBadProgress);
  state.stream.progress = value == "true";
}

// A "v" without its own "n" is sent with an empty name.
void ParamValue(ServiceState& state, Request& request, std::string_view value) {
  auto& parameters = state.stream.parameters;
  FormParameter parameter{std::move(request.pending_name), PercentEncode(value)};
  request.pending_name.clear();
  if (parameter.value.size() > kParamValueCapacity || parameters.size() == kMaxParameters) {
    return request.Fail(kBadJson);
  }
  parameters.push_back(std::move(parameter));
}

// An unknown action refuses the request; a known one still takes effect after a refusal.
void SetAction(ServiceState& state, Request& request, std::string_view value);

// The name and mid are only shown, so an overlong one is cut rather than refused.
constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"streamFolder",
     &StoreInState<&ServiceState::folders, &TransferFolders::stream, kFolderCapacity>},
    {"saveFolder", &StoreInState<&ServiceState::folders, &TransferFolders::save, kFolderCapacity>},
    {"method", &Method},
    {"progress", &Progress},
    {"name", [](ServiceState& state, Request&,
                std::string_view value) { state.stream.name = value.substr(0, kNameCapacity); }},
    {"url", &StoreInState<&ServiceState::stream, &StreamRequest::url, kUrlCapacity>},
    {"saveAs", &StoreInState<&ServiceState::stream, &StreamRequest::save_as, kSaveAsCapacity>},
    {"n",
     [](ServiceState&, Request& request, std::string_view value) {
       request.Fail(StoreWhole(value, kParamNameCapacity, &request.pending_name));
     }},
    {"v", &ParamValue},
    {"mid", [](ServiceState&, Request& request,
               std::string_view value) { request.mid = value.substr(0, kMidCapacity); }},
};
static_assert(command_shape::WellFormed(kKeys));

void StartInitialize(ServiceState& state, Request& request) {
  state.folders = {};
  state.initialized = false;
  request.mid.clear();
}

void Initialize(ServiceState& state, Request& request) {
  ResultCode code = kSuccess;
  if (state.folders.stream.empty()) {
    code = kNoStreamFolder;
  } else if (state.folders.save.empty()) {
    code = kNoSaveFolder;
  } else if (request.mid.empty()) {
    code = kNoMid;
  }
  state.initialized = code == kSuccess;
  request.result = code;
}

void StartStream(ServiceState& state, Request& request) {
  state.stream = {};
  request.pending_name.clear();
}

ResultCode Fetch(ServiceState& state) {
  if (state.stream.method.empty()) return kNoMethod;
  if (state.stream.name.empty()) return kNoName;
  if (state.stream.url.empty()) return kNoUrl;
  // Without folders the paths would name the file system's root.
  if (!state.initialized) return kNoStreamFolder;
  return FetchFile(state.folders, state.stream, state.context, &state.status_text);
}

void Stream(ServiceState& state, Request& request) { request.result = Fetch(state); }

constexpr ActionEntry kActions[] = {
    {"initialize", &StartInitialize, &Initialize, {.stream_lines = false}},
    {"stream", &StartStream, &Stream, {.stream_lines = true}},
};
static_assert(command_shape::WellFormed(kActions));

void SetAction(ServiceState& state, Request& request, std::string_view value) {
  if (!command_shape::NameAction(kActions, state, request, value)) request.Fail(kBadAction);
}

// The shape's pair handler, extended: once the request is refused only a further
// "action" still takes effect.
class RequestPairs final : public command_shape::TablePairs<ServiceState, Request> {
 public:
  RequestPairs(ServiceState& state, Request& request) : TablePairs(kKeys, state, request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    if (request().result != kSuccess && key != "action") return;
    TablePairs::OnPair(key, value);
  }
};

}  // namespace

CommandDispatcher::CommandDispatcher(FetchContext& context)
    : state_(context), errors_(ErrorTable(&state_.status_text)) {}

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
      request.result = kNoAction;
    } else if (scan.overflow || scan.depth != 0) {
      request.result = kBadJson;
    } else if (request.action == nullptr) {
      request.result = kNoAction;
    } else {
      command_shape::RunAtEnd(state_, request);
    }
  }

  const ResultCode rc = request.result;
  ReplyWriter& writer = state_.context.writer;
  if (request.action == nullptr || !request.action->extra.stream_lines) {
    writer.WriteLine(
        StatusMidReply(rc == kSuccess ? "success" : formatErrorText(rc, errors_), request.mid));
  } else if (rc == kSuccess) {
    writer.WriteLine(CompleteLine(state_.stream.name));
  } else {
    writer.WriteLine(StreamErrorLine(state_.stream.name, formatErrorText(rc, errors_)));
  }
  return scan.next;
}

}  // namespace fetchsvc
