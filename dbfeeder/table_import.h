// Applies one table file's text to the database: a checking pass (field counts, group
// replacement) and an applying pass (INSERT above the high-water mark, else UPDATE, else
// INSERT), both in one transaction. A file that fails is rolled back whole.
//
// Threading: the caller holds the database lock for the whole call.
#pragma once

#include <string>
#include <string_view>

#include "foundation/result_code.h"

struct sqlite3;

struct ImportOutcome {
  std::string table;             // from the header; empty if it was not read
  unsigned long row_count = 0;   // rows inserted or updated; 0 when the file failed
  unsigned long error_line = 0;  // data row (from 1) that failed; 0 if none
  ResultCode code = kSuccess;
  // SQLite's text when a statement failed, or the import's own text for a file form the
  // format leaves open (codes 211-215, which the service's error table lacks).
  std::string message;

  bool ok() const { return code == kSuccess; }
  /// "" on success; else "Error: 0x%05lX " and `message`, or formatErrorText when there is
  /// no message, with every double quote made a single quote.
  [[nodiscard]] std::string ErrorMessage() const;
};

/// Applies `text` (the whole file) to `db`. Commits only a file that succeeded entirely.
[[nodiscard]] ImportOutcome ApplyTableText(sqlite3* db, std::string_view text);
