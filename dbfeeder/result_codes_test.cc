/*
 * Pins the exact error lines that ErrorText gives, number and words together. One test walks codes
 * with a known text, the other walks codes that must fall through to "Unknown error".
 */
#include "dbfeeder/result_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

std::string Text(ResultCode code) { return dbfeeder::ErrorText(code); }

TEST(DbfeederErrorsTest, TheTableTextsAreExact) {
  // The last case has no entry in the service's table: 0x10002 is 0x10000 plus errno 2 (ENOENT),
  // and its words are the system's own text.
  struct Case {
    ResultCode code;
    const char* text;
  } cases[] = {
      {1, "Error: 0x00001 SQL error or missing database"},
      {5, "Error: 0x00005 The database file is locked"},
      {14, "Error: 0x0000E Unable to open the database file"},
      {19, "Error: 0x00013 Abort due to constraint violation"},
      {25, "Error: 0x00019 2nd parameter to sqlite3_bind out of range"},
      {26, "Error: 0x0001A File opened that is not a database file"},
      {200, "Error: 0x000C8 Bad JSON format"},
      {201, "Error: 0x000C9 No parameter 'folder'"},
      {202, "Error: 0x000CA No parameter 'errorFolder'"},
      {203, "Error: 0x000CB No parameter 'dataBase'"},
      {204, "Error: 0x000CC No parameter 'key'"},
      {205, "Error: 0x000CD No parameter 'mid'"},
      {206, "Error: 0x000CE Can not allocate memory for file"},
      {207, "Error: 0x000CF The first line does not contain 4 fields"},
      {208, "Error: 0x000D0 The file is empty"},
      {209, "Error: 0x000D1 The number of data in the row is not equal to the number of fields"},
      {210, "Error: 0x000D2 Can not allocate memory for Sql"},
      {0x10002, "Error: 0x10002 No such file or directory"},
  };
  // The code is printed on a failure because the loop would otherwise not show which case broke.
  for (const Case& c : cases) EXPECT_EQ(Text(c.code), c.text) << c.code;
}

// The table holds the service's codes and nothing else: the import's own codes for the
// file forms left open carry their texts in the update line, not here.
TEST(DbfeederErrorsTest, CodesTheTableLacksAreUnknown) {
  // 0, 27 and 199 lie just outside the table's two runs, 1 to 26 and 200 to 210; 0x10000 is a
  // system error with number zero.
  for (ResultCode code :
       {0u, 27u, 199u, dbfeeder::kTooManyFields, dbfeeder::kHeaderFieldTooLong,
        dbfeeder::kNoIdColumn, dbfeeder::kNoGroupColumn, dbfeeder::kNothingToUpdate, 0x10000u}) {
    char expected[64];
    // Five hexadecimal digits, padded with zeros: 27 becomes 0x0001B and 211 becomes 0x000D3.
    std::snprintf(expected, sizeof expected, "Error: 0x%05X Unknown error", code);
    EXPECT_EQ(Text(code), expected);
  }
}

}  // namespace
