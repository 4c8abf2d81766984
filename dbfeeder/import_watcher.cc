#include "dbfeeder/import_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "dbfeeder/result_codes.h"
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
// would block the reader). None for anything else.
std::optional<FileIdentity> PlainFileIdentity(DIR* dir, const char* name) {
  struct stat info;
  if (fstatat(dirfd(dir), name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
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
    if (IsHiddenOrUnfinished(name)) continue;
    if (auto identity = PlainFileIdentity(dir.get(), entry->d_name)) {
      ImportFile(folder, name, *identity);
    }
  }
}

void ImportWatcher::ImportFile(const std::string& folder, const std::string& name,
                               FileIdentity listed) {
  LockedTableFile file;
  ImportOutcome outcome;
  FileText text;
  outcome.code =
      file.Open(folder + "/" + name, [] { std::this_thread::sleep_for(kSharingRetryWait); });
  if (outcome.code == kSuccess) outcome.code = file.ReadAll(text);
  // The file that was read; the one listed when none could be opened.
  const FileIdentity read = file.Identity().value_or(listed);

  MutexLock lock(state_.mutex);
  if (!state_.db.is_open()) return;  // closed while the file was taken: next time
  if (outcome.code == kSuccess) outcome = ApplyTableText(state_.db.handle(), text.view());
  // The file leaves the folder before its line is written, so a front-end that reads the
  // line finds the folder as the import left it. A file its producer still holds stays
  // where it is and is taken up on a later scan, and so does a newer file renamed over the
  // name since this one was read.
  if (!IsSharingViolation(outcome.code)) {
    ClaimedTableFile claimed(folder, name, read);
    if (claimed.held() && outcome.ok()) {
      claimed.Delete();
    } else if (claimed.held()) {
      (void)claimed.MoveToErrorFolder(state_.error_folder, LocalTimeNow());
    }
  }
  writer_.WriteLine(UpdateLine(outcome, name));
}
