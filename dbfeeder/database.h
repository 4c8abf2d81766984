// The keyed SQLite connection the service holds: open, key, busy time-out and the probe
// that tells whether the key fits the file.
#pragma once

#include <string>
#include <string_view>

#include "foundation/result_code.h"

struct sqlite3;

class Database {
 public:
  /// Call once at start, before any connection: every connection is used under the
  /// service's database lock, so SQLite's own per-call mutexes are left out.
  static void ConfigureLibrary();

  Database() = default;
  ~Database() { Close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// Opens (creating a missing file) read-write. The handle SQLite hands back is held even
  /// when the open fails, so the connection counts as held from here on; but only a
  /// connection whose open succeeded is one that files can be imported with.
  [[nodiscard]] ResultCode Open(const std::string& path);
  /// Passes the key bytes and their length to the codec. The key is never kept or shown.
  /// An empty key is passed as it is and never fails: SQLCipher refuses a key of length 0,
  /// so the database is used unencrypted.
  [[nodiscard]] ResultCode Key(std::string_view key);
  [[nodiscard]] ResultCode SetBusyTimeout(int milliseconds);
  /// Reads the schema through "select * from dual;". Only "not a database" (26, the key
  /// does not fit) fails; then `message` holds SQLite's text. A missing table is fine.
  [[nodiscard]] ResultCode Probe(std::string& message);
  /// Writes the header of a database that has no page yet. SQLCipher picks a file's salt
  /// when it writes the first page; until then a second client (the front-end creating
  /// tables) would pick its own salt and this connection could no longer read the file.
  void CreateIfEmpty();
  /// Gives the connection a page cache large enough that a big table file's transaction
  /// rarely spills pages (each spill syncs the journal) before its commit.
  void EnlargePageCache();
  /// Closes the connection, if one is held.
  void Close();

  bool is_open() const { return handle_ != nullptr; }
  /// Held and opened: a failed open holds a handle that can never read the file, and a
  /// table file taken with it would only be moved aside before the database is there.
  bool is_opened() const { return opened_; }  // only ever true with a handle
  sqlite3* handle() const { return handle_; }

 private:
  sqlite3* handle_ = nullptr;
  bool opened_ = false;  // the open of handle_ succeeded
};
