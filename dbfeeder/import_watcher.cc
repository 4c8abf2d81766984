#include "dbfeeder/import_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "dbfeeder/error_table.h"
#include "dbfeeder/table_file_access.h"
#include "foundation/json_text.h"

namespace {

constexpr std::chrono::milliseconds kPollInterval{1000};

// Producers write under such names and rename the file when it is complete.
bool IsHiddenOrUnfinished(std::string_view name) {
  return name.empty() || name.front() == '.' || name.front() == '~';
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Only plain files are table files: a directory, a pipe or a device is left alone (a pipe
// would block the reader).
bool IsPlainFile(DIR* dir, const char* name) {
  struct stat info;
  return fstatat(dirfd(dir), name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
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
  return state_.db.is_open();
}

void ImportWatcher::ScanFolder() {
  std::string folder;
  {
    MutexLock lock(state_.mutex);
    folder = state_.folder;
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;  // looked at again next time
  while (dirent* entry = readdir(dir.get())) {
    if (!ConnectionHeld()) return;
    const std::string name = entry->d_name;
    if (IsHiddenOrUnfinished(name) || !IsPlainFile(dir.get(), entry->d_name)) continue;
    ImportFile(folder + "/" + name, name);
  }
}

void ImportWatcher::ImportFile(const std::string& path, const std::string& name) {
  LockedTableFile file;
  ImportOutcome outcome;
  FileText text;
  outcome.code = file.Open(path, [] { std::this_thread::sleep_for(kSharingRetryWait); });
  if (outcome.code == kSuccess) outcome.code = file.ReadAll(text);

  MutexLock lock(state_.mutex);
  if (!state_.db.is_open()) return;  // closed while the file was taken: next time
  if (outcome.code == kSuccess) outcome = ApplyTableText(state_.db.handle(), text.view());
  // The file leaves the folder before its line is written, so a front-end that reads the
  // line finds the folder as the import left it.
  if (outcome.ok()) {
    unlink(path.c_str());
  } else if (!IsSharingViolation(outcome.code)) {
    // A file its producer still holds stays where it is and is taken up on a later scan.
    (void)MoveToErrorFolder(path, state_.error_folder, name, LocalTimeNow());
  }
  writer_.WriteLine(UpdateLine(outcome, name));
}
