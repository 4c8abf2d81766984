/*
 * Turns result codes into the texts clients see. ErrorText hands the code and this file's table to
 * the shared formatErrorText, which puts the number in front, so an entry holds only the words
 * after it. For example, 200 is 0xC8 and comes out as "Error: 0x000C8 Bad JSON format".
 */
#include "dbfeeder/result_codes.h"

namespace dbfeeder {
namespace {

// The code is stored in each entry because position does not give it: 1 to 26 sit at indexes 0 to
// 25, and 200 follows at index 26. The tests compare many of these texts exactly, so a reworded
// entry changes what clients receive.
constexpr ErrorEntry kEntries[] = {
    {1, "SQL error or missing database"},
    {2, "Internal logic error in SQLite"},
    {3, "Access permission denied"},
    {4, "Callback routine requested an abort"},
    {5, "The database file is locked"},
    {6, "A table in the database is locked"},
    {7, "A malloc() failed"},
    {8, "Attempt to write a readonly database"},
    {9, "Operation terminated by sqlite3_interrupt()"},
    {10, "Some kind of disk I/O error occurred"},
    {11, "The database disk image is malformed"},
    {12, "Unknown opcode in sqlite3_file_control()"},
    {13, "Insertion failed because database is full"},
    {14, "Unable to open the database file"},
    {15, "Database lock protocol error"},
    {16, "Database is empty"},
    {17, "The database schema changed"},
    {18, "String or BLOB exceeds size limit"},
    {19, "Abort due to constraint violation"},
    {20, "Data type mismatch"},
    {21, "Library used incorrectly"},
    {22, "Uses OS features not supported on host"},
    {23, "Authorization denied"},
    {24, "Auxiliary database format error"},
    {25, "2nd parameter to sqlite3_bind out of range"},
    {26, "File opened that is not a database file"},
    {200, "Bad JSON format"},
    {201, "No parameter 'folder'"},
    {202, "No parameter 'errorFolder'"},
    {203, "No parameter 'dataBase'"},
    {204, "No parameter 'key'"},
    {205, "No parameter 'mid'"},
    {206, "Can not allocate memory for file"},
    {207, "The first line does not contain 4 fields"},
    {208, "The file is empty"},
    {209, "The number of data in the row is not equal to the number of fields"},
    {210, "Can not allocate memory for Sql"},
};

}  // namespace

const ServiceErrorTable& ErrorTable() {
  // Built on the first call, once even if two threads arrive together, and the returned reference
  // stays valid until the process ends.
  static const ServiceErrorTable table{kEntries, nullptr};
  return table;
}

std::string ErrorText(ResultCode code) { return formatErrorText(code, ErrorTable()); }

}  // namespace dbfeeder
