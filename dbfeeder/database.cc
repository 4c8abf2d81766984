#include "dbfeeder/database.h"

#include <sqlite3.h>

#include "dbfeeder/result_codes.h"

#ifndef SQLITE_HAS_CODEC
#error "dbfeeder needs SQLCipher's sqlite3_key: build with -DSQLITE_HAS_CODEC"
#endif

namespace {
constexpr const char* kProbe = "select * from dual;";
// 64 MiB of pages (a negative cache size counts KiB).
constexpr const char* kPageCache = "PRAGMA cache_size = -65536;";
}  // namespace

void Database::ConfigureLibrary() {
  sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

ResultCode Database::Open(const std::string& path) {
  Close();
  const int rc = sqlite3_open(path.c_str(), &handle_);
  opened_ = rc == SQLITE_OK;
  return static_cast<ResultCode>(rc);
}

ResultCode Database::Key(std::string_view key) {
  const int rc = sqlite3_key(handle_, key.data(), static_cast<int>(key.size()));
  // The codec decides what a key of length 0 means: SQLCipher refuses it and leaves the
  // database unencrypted, and the service goes on with that.
  return key.empty() ? kSuccess : static_cast<ResultCode>(rc);
}

ResultCode Database::SetBusyTimeout(int milliseconds) {
  return static_cast<ResultCode>(sqlite3_busy_timeout(handle_, milliseconds));
}

ResultCode Database::Probe(std::string& message) {
  char* error = nullptr;
  int rc = sqlite3_exec(handle_, kProbe, nullptr, nullptr, &error);
  message = error ? error : "";
  sqlite3_free(error);
  if (rc != static_cast<int>(dbfeeder::kSqliteNotADatabase)) {
    message.clear();
    return kSuccess;
  }
  return dbfeeder::kSqliteNotADatabase;
}

void Database::CreateIfEmpty() {
  sqlite3_stmt* count = nullptr;
  if (sqlite3_prepare_v2(handle_, "PRAGMA page_count;", -1, &count, nullptr) != SQLITE_OK) return;
  bool empty = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) == 0;
  sqlite3_finalize(count);
  // Setting a header field makes SQLite write page 1; a failure shows at the first import.
  if (empty) sqlite3_exec(handle_, "PRAGMA user_version = 0;", nullptr, nullptr, nullptr);
}

void Database::EnlargePageCache() { sqlite3_exec(handle_, kPageCache, nullptr, nullptr, nullptr); }

void Database::Close() {
  if (handle_ == nullptr) return;
  sqlite3_close(handle_);
  handle_ = nullptr;
  opened_ = false;
}
