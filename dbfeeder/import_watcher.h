// The import thread: while a connection is held, looks at the table folder every second
// and applies each table file in it, writing one "update" line per file.
//
// Threading: runs on its own thread for the life of the process; it takes the database
// lock to copy the folder texts and for each file from its transaction to its removal.
#pragma once

#include <string>
#include <string_view>

#include "dbfeeder/service_state.h"
#include "dbfeeder/table_file_access.h"
#include "dbfeeder/table_import.h"
#include "foundation/reply_writer.h"

class ImportWatcher {
 public:
  ImportWatcher(dbfeeder::ServiceState& state, ReplyWriter& writer)
      : state_(state), writer_(writer) {}

  /// The thread's body; never returns.
  [[noreturn]] void Run() POS_EXCLUDES(state_.mutex);

 private:
  void ScanFolder() POS_EXCLUDES(state_.mutex);
  void ImportFile(const std::string& folder, const std::string& name, FileIdentity listed)
      POS_EXCLUDES(state_.mutex);
  bool ConnectionHeld() POS_EXCLUDES(state_.mutex);

  dbfeeder::ServiceState& state_;
  ReplyWriter& writer_;
};

/// {"status":"update","table":"..", "rowCount":n, "errorLine":n, "file":"..",
/// "errorMessage":".."}\r\n
[[nodiscard]] std::string UpdateLine(const ImportOutcome& outcome, std::string_view file_name);
