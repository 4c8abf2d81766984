// The service's own result codes and their texts (SQLite's primary result codes 1..26
// keep SQLite's numbers).
#pragma once

#include "foundation/error_text.h"
#include "foundation/result_code.h"

namespace dbfeeder {

inline constexpr ResultCode kSqliteNotADatabase = 26;  // the key does not fit the file
inline constexpr ResultCode kBadJson = 200;
inline constexpr ResultCode kNoFolder = 201;
inline constexpr ResultCode kNoErrorFolder = 202;
inline constexpr ResultCode kNoDatabase = 203;
inline constexpr ResultCode kNoMid = 205;
inline constexpr ResultCode kNoMemoryForFile = 206;
inline constexpr ResultCode kHeaderNotFourFields = 207;
inline constexpr ResultCode kRowFieldCountDiffers = 209;
inline constexpr ResultCode kNoMemoryForSql = 210;
// Cases the table file format leaves open; each fails the file rather than guess. They are
// not in the service's table (formatErrorText gives "Unknown error" for them, as for every
// code the table lacks): the import reports each with its own text (table_import.cc).
inline constexpr ResultCode kTooManyFields = 211;
inline constexpr ResultCode kHeaderFieldTooLong = 212;
inline constexpr ResultCode kNoIdColumn = 213;
inline constexpr ResultCode kNoGroupColumn = 214;
inline constexpr ResultCode kNothingToUpdate = 215;

/// The table formatErrorText uses for every reply and update line of this service.
const ServiceErrorTable& ErrorTable();

/// formatErrorText with this service's table.
[[nodiscard]] std::string ErrorText(ResultCode code);

}  // namespace dbfeeder
