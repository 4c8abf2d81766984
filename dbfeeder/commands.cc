#include "dbfeeder/commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "dbfeeder/database_path.h"
#include "dbfeeder/result_codes.h"
#include "foundation/error_text.h"
#include "foundation/name_table.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"

namespace {

constexpr ScannerVariant kVariant{kShortValueCapacity, BackslashRule::kOrdinary};
constexpr int kBusyTimeoutMs = 10000;

struct ActionEntry;

struct Request {
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  // Folder values wait for the end of the object (an "initialize" pair sets them empty), so
  // a request refused as bad JSON changes no folder.
  std::optional<std::string> folder;
  std::optional<std::string> error_folder;
  std::string database;
  std::string key;
  std::string mid;
};

// Applies one pair's value to the request as the pair completes.
using KeyHandler = void (*)(Request& request, std::string_view value);

struct KeyEntry {
  std::string_view name;
  KeyHandler apply;
};

void SetAction(Request& request, std::string_view value);

constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"folder", [](Request& request, std::string_view value) { request.folder = value; }},
    {"errorFolder", [](Request& request, std::string_view value) { request.error_folder = value; }},
    {"database", [](Request& request, std::string_view value) { request.database = value; }},
    {"key", [](Request& request, std::string_view value) { request.key = value; }},
    {"mid", [](Request& request, std::string_view value) { request.mid = value; }},
};

// Runs an action at the end of its object and returns the reply line.
using ActionHandler = std::string (*)(ServiceState& state, const Request& request, bool& stop);

struct ActionEntry {
  std::string_view name;
  bool starts_fresh;  // clears the folders and the request's parameters when named
  ActionHandler run;
};

std::string Initialize(ServiceState& state, const Request& request, bool& stop);
std::string Shutdown(ServiceState& state, const Request& request, bool& stop);

constexpr ActionEntry kActions[] = {
    {"initialize", true, &Initialize},
    {"shutdown", false, &Shutdown},
};

// An "initialize" pair clears what stood before it.
void SetAction(Request& request, std::string_view value) {
  const ActionEntry* entry = FindByName(kActions, value);
  if (entry == nullptr) return;
  request.action = entry;
  if (entry->starts_fresh) {
    request.folder.emplace();
    request.error_folder.emplace();
    request.database.clear();
    request.key.clear();
    request.mid.clear();
  }
}

// Collects the pairs of one object in order, through the key table.
using RequestPairs = KeyTablePairs<Request, KeyEntry>;

// The folder values of a request that was not refused, whatever its action.
void StoreFolders(ServiceState& state, const Request& request) {
  MutexLock lock(state.mutex);
  if (request.folder) state.folder = *request.folder;
  if (request.error_folder) state.error_folder = *request.error_folder;
}

std::string Failure(ResultCode code, const Request& request) {
  return FailureReplyWithMid(dbfeeder::ErrorText(code), request.mid);
}

ResultCode CheckInitializeParameters(const ServiceState& state, const Request& request)
    POS_REQUIRES(state.mutex) {
  ResultCode code = kSuccess;
  if (state.folder.empty()) code = dbfeeder::kNoFolder;
  if (state.error_folder.empty()) code = dbfeeder::kNoErrorFolder;
  if (request.database.empty()) code = dbfeeder::kNoDatabase;
  if (request.mid.empty()) code = dbfeeder::kNoMid;
  return code;
}

// Held from closing the old connection to the end of the probe, so the import thread
// never sees a half-opened connection.
std::string Initialize(ServiceState& state, const Request& request, bool& /*stop*/) {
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

// Closes a held connection and asks the main loop to stop; without one it only answers.
std::string Shutdown(ServiceState& state, const Request& request, bool& stop) {
  MutexLock lock(state.mutex);
  if (state.db.is_open()) {
    state.db.Close();
    stop = true;
  }
  return SuccessReplyWithMid("", request.mid);
}

}  // namespace

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  ForEachRequestObject(chunk, [&](std::size_t start) { return AnswerObject(chunk, start); });
  return stop_ ? LoopAction::kStop : LoopAction::kContinue;
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start) {
  Request request;
  RequestPairs pairs(kKeys, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  std::string reply;
  if (scan.depth != 0 || scan.overflow) {
    reply = Failure(dbfeeder::kBadJson, request);
  } else {
    StoreFolders(state_, request);
    reply = request.action != nullptr ? request.action->run(state_, request, stop_)
                                      : SuccessReplyWithMid("", request.mid);
  }
  writer_.WriteLine(reply);
  return scan.next;
}
