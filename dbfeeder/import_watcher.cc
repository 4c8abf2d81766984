#include "dbfeeder/import_watcher.h"

#include <thread>

#include "dbfeeder/result_codes.h"
#include "dbfeeder/table_folder.h"
#include "foundation/json_text.h"

namespace {

constexpr std::chrono::milliseconds kPollInterval{1000};

// Producers write under such names and rename the file when it is complete.
bool IsHiddenOrUnfinished(std::string_view name) {
  return name.empty() || name.front() == '.' || name.front() == '~';
}

}  // namespace

std::string UpdateLine(const ImportOutcome& outcome, std::string_view file_name) {
  std::string line = "{\"status\":\"update\",\"table\":\"";
  AppendJsonEscaped(line, outcome.table);
  line += "\", \"rowCount\":" + std::to_string(outcome.row_count);
  line += ", \"errorLine\":" + std::to_string(outcome.error_line);
  line += ", \"file\":\"";
  AppendJsonEscaped(line, file_name);
  line += "\", \"errorMessage\":\"";
  AppendJsonEscaped(line, outcome.ErrorMessage());
  line += "\"}\r\n";
  return line;
}

void ImportWatcher::Run() {
  for (;;) {
    if (ConnectionHeld()) ScanFolder();
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool ImportWatcher::ConnectionHeld() {
  MutexLock lock(state_.mutex);
  return state_.db.is_opened();
}

void ImportWatcher::ScanFolder() {
  std::string folder;
  {
    MutexLock lock(state_.mutex);
    folder = state_.folder;
  }
  ForEachPlainFile(folder, [&](const std::string& name, FileIdentity identity) {
    if (!ConnectionHeld()) return false;
    if (!IsHiddenOrUnfinished(name)) ImportFile(folder, name, identity);
    return true;
  });
}

void ImportWatcher::ImportFile(const std::string& folder, const std::string& name,
                               FileIdentity listed) {
  LockedTableFile file;
  ImportOutcome outcome;
  FileText text;
  outcome.code =
      file.Open(PathInFolder(folder, name), [] { std::this_thread::sleep_for(kSharingRetryWait); });
  if (outcome.code == kSuccess) outcome.code = file.ReadAll(text);
  // The file that was read; the one listed when none could be opened.
  const FileIdentity read = file.Identity().value_or(listed);

  MutexLock lock(state_.mutex);
  if (!state_.db.is_opened()) return;  // closed while the file was taken: next time
  if (outcome.code == kSuccess) outcome = ApplyTableText(state_.db.handle(), text.view());
  // The file leaves the folder before its line is written, so a front-end that reads the
  // line finds the folder as the import left it. A file its producer still holds stays
  // where it is and is taken up on a later scan, and so does a newer file renamed over the
  // name since this one was read.
  if (!IsSharingViolation(outcome.code)) {
    file.ReleaseForClaim();
    ClaimedTableFile claimed(folder, name, read);
    if (claimed.held() && outcome.ok()) {
      claimed.Delete();
    } else if (claimed.held()) {
      (void)claimed.MoveToErrorFolder(state_.error_folder, LocalTimeNow());
    }
  }
  writer_.WriteLine(UpdateLine(outcome, name));
}
