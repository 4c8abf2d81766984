#include "dbfeeder/commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "dbfeeder/database_path.h"
#include "dbfeeder/result_codes.h"
#include "foundation/command_shape.h"
#include "foundation/error_text.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"

namespace dbfeeder {
namespace {

constexpr ScannerVariant kVariant{kShortValueCapacity, BackslashRule::kOrdinary};
constexpr int kBusyTimeoutMs = 10000;

struct Request;
using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
using ActionEntry = command_shape::ActionEntry<ServiceState, Request>;

// The key handlers touch the request alone: the shared state is only reached at the end
// of the object, under the database lock.
struct Request {
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  // Folder values wait for the end of the object (an "initialize" pair sets them empty), so
  // a request refused as bad JSON changes no folder.
  std::optional<std::string> folder;
  std::optional<std::string> error_folder;
  std::string database;
  std::string key;
  std::string mid;
  std::string reply;  // the action's reply line
  bool stop = false;  // a shutdown closed the connection: the main loop ends
};

// Stores the value in one of the request's texts.
template <auto field>
void Store(ServiceState&, Request& request, std::string_view value) {
  request.*field = value;
}

void SetAction(ServiceState& state, Request& request, std::string_view value);

constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"folder", &Store<&Request::folder>},
    {"errorFolder", &Store<&Request::error_folder>},
    {"database", &Store<&Request::database>},
    {"key", &Store<&Request::key>},
    {"mid", &Store<&Request::mid>},
};
static_assert(command_shape::WellFormed(kKeys));

// An "initialize" pair clears what stood before it.
void StartFresh(ServiceState&, Request& request) {
  request.folder.emplace();
  request.error_folder.emplace();
  request.database.clear();
  request.key.clear();
  request.mid.clear();
}

std::string Failure(ResultCode code, const Request& request) {
  return FailureReplyWithMid(ErrorText(code), request.mid);
}

ResultCode CheckInitializeParameters(const ServiceState& state, const Request& request)
    POS_REQUIRES(state.mutex) {
  ResultCode code = kSuccess;
  if (state.folder.empty()) code = kNoFolder;
  if (state.error_folder.empty()) code = kNoErrorFolder;
  if (request.database.empty()) code = kNoDatabase;
  if (request.mid.empty()) code = kNoMid;
  return code;
}

// Held from closing the old connection to the end of the probe, so the import thread
// never sees a half-opened connection.
std::string OpenDatabase(ServiceState& state, const Request& request) {
  MutexLock lock(state.mutex);
  state.db.Close();
  if (ResultCode code = CheckInitializeParameters(state, request)) return Failure(code, request);
  // A path that is no file is refused before SQLite opens it; no connection is held then.
  std::string database;
  if (ResultCode code = DatabaseFilePath(request.database, &database)) {
    return Failure(code, request);
  }
  ResultCode code = state.db.Open(database);
  if (code == kSuccess) code = state.db.Key(request.key);
  if (code == kSuccess) code = state.db.SetBusyTimeout(kBusyTimeoutMs);
  if (code != kSuccess) return Failure(code, request);
  std::string message;
  code = state.db.Probe(message);
  if (code == kSuccess) {
    state.db.CreateIfEmpty();
    state.db.EnlargePageCache();
    return SuccessReplyWithMid("", request.mid);
  }
  if (message.empty()) return Failure(code, request);
  return FailureReplyWithMid(ErrorPrefix(code) + message, request.mid);
}

void Initialize(ServiceState& state, Request& request) {
  request.reply = OpenDatabase(state, request);
}

// Closes a held connection and asks the main loop to stop; without one it only answers.
void Shutdown(ServiceState& state, Request& request) {
  MutexLock lock(state.mutex);
  if (state.db.is_open()) {
    state.db.Close();
    request.stop = true;
  }
  request.reply = SuccessReplyWithMid("", request.mid);
}

constexpr ActionEntry kActions[] = {
    {"initialize", &StartFresh, &Initialize},
    {"shutdown", nullptr, &Shutdown},
};
static_assert(command_shape::WellFormed(kActions));

// An unknown action changes nothing.
void SetAction(ServiceState& state, Request& request, std::string_view value) {
  (void)command_shape::NameAction(kActions, state, request, value);
}

using RequestPairs = command_shape::TablePairs<ServiceState, Request>;

// The folder values of a request that was not refused, whatever its action.
void StoreFolders(ServiceState& state, const Request& request) {
  MutexLock lock(state.mutex);
  if (request.folder) state.folder = *request.folder;
  if (request.error_folder) state.error_folder = *request.error_folder;
}

}  // namespace

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  ForEachRequestObject(chunk, [&](std::size_t start) { return AnswerObject(chunk, start); });
  return stop_ ? LoopAction::kStop : LoopAction::kContinue;
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start) {
  Request request;
  RequestPairs pairs(kKeys, state_, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  if (scan.depth != 0 || scan.overflow) {
    request.reply = Failure(kBadJson, request);
  } else {
    StoreFolders(state_, request);
    if (request.action == nullptr) request.reply = SuccessReplyWithMid("", request.mid);
    command_shape::RunAtEnd(state_, request);
    if (request.stop) stop_ = true;
  }
  writer_.WriteLine(request.reply);
  return scan.next;
}

}  // namespace dbfeeder
