/*
 * Reads the same text twice inside one SQLite transaction. In both passes the first line gives the
 * header and the high-water mark, the second the columns, and later lines are data rows, which
 * pass_ sends to CheckRow or ApplyRow. Between the passes the rows of replaced groups are deleted,
 * so the mark read by the second pass reflects what is left. The steps record table, error line
 * and message in outcome_ as they go, and a code other than kSuccess ends the pass and leads to
 * the rollback.
 */
#include "dbfeeder/table_import.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>

#include "dbfeeder/result_codes.h"
#include "dbfeeder/table_file.h"
#include "dbfeeder/table_sql.h"

namespace {

// Texts of the failures the table file format leaves open.
constexpr const char* kTooManyFieldsText = "A line has more than 64 fields";
constexpr const char* kHeaderFieldTooLongText =
    "A field of the first line is longer than 255 characters";
constexpr const char* kNoIdColumnText = "The second line does not contain the id column";
constexpr const char* kNoGroupColumnText = "The second line does not contain the group column";
constexpr const char* kNothingToUpdateText = "The second line has no column besides the id column";

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  // Frees the statement held before, so one object can serve both passes. SQLite sets the pointer
  // to null when preparing fails, so prepared() then stays false.
  int Prepare(sqlite3* db, const std::string& sql) {
    Finalize();
    return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  bool prepared() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // The views must stay valid until the statement has run.
  void BindText(int index, std::string_view text) {
    // An empty view may have a null data pointer, which SQLite would bind as NULL; the "" keeps an
    // empty field an empty string.
    sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                      SQLITE_STATIC);
  }
  // Runs a statement that returns no rows; SQLITE_OK or the failure.
  int Run() {
    int rc = sqlite3_step(stmt_);
    // Without the reset SQLite would refuse to bind the next row's values. The result of the step
    // is kept in rc, so the reset does not hide it.
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// One import: the state both passes share and the statements of the pass in hand.
class TableImport {
 public:
  TableImport(sqlite3* db, std::string_view text) : db_(db), text_(text) {}

  // If BEGIN fails, as it does when the connection is already in a transaction, neither the passes
  // nor the rollback run, so that transaction is left as it was.
  ImportOutcome Run() {
    ResultCode code = Exec("BEGIN TRANSACTION;");
    if (code == kSuccess) {
      code = RunPass(Pass::kChecking);
      if (code == kSuccess) code = RunPass(Pass::kApplying);
      if (code == kSuccess) code = Exec("COMMIT;");
      // Autocommit is off while the transaction is open, which here means that a pass or the
      // COMMIT failed. After some errors SQLite has already rolled back by itself, and then there
      // is nothing to undo.
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    outcome_.code = code;
    if (code != kSuccess) outcome_.row_count = 0;
    return outcome_;
  }

 private:
  enum class Pass { kChecking, kApplying };

  ResultCode RunPass(Pass pass) {
    pass_ = pass;
    // The statements are prepared at a pass's first data row, so each pass has to start with none.
    insert_.Finalize();
    update_.Finalize();
    file_group_.Finalize();
    outcome_.row_count = 0;
    TableLines lines(text_);
    TableRow row;
    std::size_t line = 0;
    // Next passes over empty lines, so they do not count: the fourth non-empty line has line = 3
    // and is data row 2. A text that ends before the data rows succeeds with a row count of 0.
    for (; lines.Next(row); ++line) {
      ResultCode code = line == 0   ? ReadHeader(row)
                        : line == 1 ? ReadColumns(row)
                                    : ReadDataRow(row, line - 1);
      if (code != kSuccess) return code;
    }
    // file_group_ is prepared only if the header names a group column and at least one data row
    // came; otherwise there is no temporary table to work from.
    if (pass == Pass::kChecking && file_group_.prepared()) return DeleteReplacedGroups();
    return kSuccess;
  }

  ResultCode ReadHeader(const TableRow& row) {
    // No message is set here, so ErrorMessage falls back to ErrorText for this code.
    if (row.count != kHeaderFields) return dbfeeder::kHeaderNotFourFields;
    for (std::size_t i = 0; i < kHeaderFields; ++i) {
      if (row[i].size() > kMaxHeaderField) {
        return FormatFailure(dbfeeder::kHeaderFieldTooLong, kHeaderFieldTooLongText);
      }
    }
    header_ = {std::string(row[0]), std::string(row[1]), std::string(row[2]), std::string(row[3])};
    outcome_.table = header_.table;
    return QueryMark();
  }

  // max() over no rows still returns one row, holding NULL. The mark then stays 0, and ids above 0
  // go straight to INSERT.
  ResultCode QueryMark() {
    mark_ = 0;
    Statement query;
    int rc = query.Prepare(db_, MaxIdQuery(header_));
    if (rc != SQLITE_OK) return SqliteFailure(rc);
    rc = sqlite3_step(query.get());
    if (rc == SQLITE_ROW) {
      const unsigned char* value = sqlite3_column_text(query.get(), 0);
      if (value != nullptr) mark_ = ParseIdNumber(reinterpret_cast<const char*>(value));
      return kSuccess;
    }
    return rc == SQLITE_DONE ? kSuccess : SqliteFailure(rc);
  }

  ResultCode ReadColumns(const TableRow& row) {
    if (row.too_many()) return FormatFailure(dbfeeder::kTooManyFields, kTooManyFieldsText);
    // Copies views into text_, which stay valid for the whole import.
    columns_ = row;
    std::optional<std::size_t> id, group;
    bool other_column = false;
    for (std::size_t i = 0; i < row.count; ++i) {
      // A name that occurs twice gives the later position, for the id and the group column alike.
      if (row[i] == header_.id_column)
        id = i;
      else
        other_column = true;
      if (header_.has_group() && row[i] == header_.group_column) group = i;
    }
    if (!id) return FormatFailure(dbfeeder::kNoIdColumn, kNoIdColumnText);
    if (header_.has_group() && !group)
      return FormatFailure(dbfeeder::kNoGroupColumn, kNoGroupColumnText);
    if (!other_column) return FormatFailure(dbfeeder::kNothingToUpdate, kNothingToUpdateText);
    id_index_ = *id;
    // The 0 is never used as a position: without a group column CheckRow returns before it reads
    // group_index_.
    group_index_ = group.value_or(0);
    return kSuccess;
  }

  ResultCode ReadDataRow(const TableRow& row, std::size_t ordinal) {
    // Set before the checks so that any failure below names this row, and cleared again once the
    // row succeeds.
    outcome_.error_line = ordinal;
    // columns_ is within the field limit, so an equal count also ensures that the fields bound
    // later were kept.
    if (row.count != columns_.count) return dbfeeder::kRowFieldCountDiffers;
    ResultCode code = pass_ == Pass::kChecking ? CheckRow(row) : ApplyRow(row);
    if (code == kSuccess) outcome_.error_line = 0;
    return code;
  }

  // Gathers the row's group and id for the delete that ends the pass. The first row drops a table
  // of that name left on the connection and makes a new one. Without a group column the field
  // count is the only check.
  ResultCode CheckRow(const TableRow& row) {
    if (!header_.has_group()) return kSuccess;
    if (!file_group_.prepared()) {
      if (ResultCode code = Exec(DropFileGroups()); code != kSuccess) return code;
      if (ResultCode code = Exec(CreateFileGroups(header_)); code != kSuccess) return code;
      if (int rc = file_group_.Prepare(db_, InsertFileGroup()); rc != SQLITE_OK) {
        return SqliteFailure(rc);
      }
    }
    file_group_.BindText(1, row[group_index_]);
    file_group_.BindText(2, row[id_index_]);
    return Step(file_group_);
  }

  // One DELETE over the table for all groups of the file; not tied to one data row.
  ResultCode DeleteReplacedGroups() {
    file_group_.Finalize();
    outcome_.error_line = 0;
    ResultCode code = Exec(IndexFileGroups());
    if (code == kSuccess) code = Exec(DeleteReplacedGroupRows(header_));
    if (code == kSuccess) code = Exec(DropFileGroups());
    return code;
  }

  // With a mark of 10, id 12 is inserted at once, while id 7 is tried as an UPDATE first and
  // inserted only if no row has that id.
  ResultCode ApplyRow(const TableRow& row) {
    if (!insert_.prepared()) {
      if (int rc = insert_.Prepare(db_, InsertStatement(header_, columns_)); rc != SQLITE_OK) {
        return SqliteFailure(rc);
      }
      if (int rc = update_.Prepare(db_, UpdateStatement(header_, columns_, id_index_));
          rc != SQLITE_OK) {
        return SqliteFailure(rc);
      }
    }
    bool is_new = ParseIdNumber(row[id_index_]) > mark_;
    if (!is_new) {
      BindRow(update_, row);
      if (ResultCode code = Step(update_); code != kSuccess) return code;
      // SQLite counts the rows an UPDATE matched even if their values stay the same, so 0 means
      // that the id is absent. The count must be read before another statement changes rows.
      is_new = sqlite3_changes(db_) == 0;
    }
    if (is_new) {
      BindRow(insert_, row);
      if (ResultCode code = Step(insert_); code != kSuccess) return code;
    }
    ++outcome_.row_count;
    return kSuccess;
  }

  // Fields count from 0 and SQLite parameters from 1. INSERT and UPDATE number their parameters by
  // field position, so the same binding serves both.
  static void BindRow(Statement& statement, const TableRow& row) {
    for (std::size_t i = 0; i < row.count; ++i) statement.BindText(static_cast<int>(i + 1), row[i]);
  }

  ResultCode Step(Statement& statement) {
    int rc = statement.Run();
    return rc == SQLITE_OK ? kSuccess : SqliteFailure(rc);
  }

  ResultCode Exec(const std::string& sql) {
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? kSuccess : SqliteFailure(rc);
  }

  ResultCode FormatFailure(ResultCode code, const char* text) {
    outcome_.message = text;
    return code;
  }

  // sqlite3_errmsg describes the latest call on the connection, so this must run before another
  // one. The mask reduces an extended code to its primary one: 2067, a unique constraint, becomes
  // 19, a constraint failure.
  ResultCode SqliteFailure(int rc) {
    outcome_.message = sqlite3_errmsg(db_);
    return static_cast<ResultCode>(rc & 0xFF);
  }

  sqlite3* const db_;
  const std::string_view text_;
  ImportOutcome outcome_;
  Pass pass_ = Pass::kChecking;
  TableHeader header_;
  TableRow columns_;
  // Largest id QueryMark found, read as an unsigned 32-bit number.
  std::uint32_t mark_ = 0;
  std::size_t id_index_ = 0;
  std::size_t group_index_ = 0;
  Statement insert_, update_, file_group_;
};

}  // namespace

std::string ImportOutcome::ErrorMessage() const {
  if (ok()) return "";
  std::string text;
  if (!message.empty()) {
    text = ErrorPrefix(code) + message;
  } else {
    text = dbfeeder::ErrorText(code);
  }
  // A message such as near "x": syntax error becomes near 'x': syntax error.
  for (char& c : text) {
    if (c == '"') c = '\'';
  }
  return text;
}

ImportOutcome ApplyTableText(sqlite3* db, std::string_view text) {
  return TableImport(db, text).Run();
}
