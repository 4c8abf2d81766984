// Result codes of the file transfer service and its error table.
#pragma once

#include <string>

#include "foundation/error_text.h"
#include "foundation/result_code.h"

namespace fetchsvc {

inline constexpr ResultCode kHttpRefused = 1;  // text: the server's status text
inline constexpr ResultCode kBadJson = 200;
inline constexpr ResultCode kBadMethod = 201;
inline constexpr ResultCode kBadProgress = 202;
inline constexpr ResultCode kNoMid = 203;
inline constexpr ResultCode kNoStreamFolder = 204;
inline constexpr ResultCode kNoSaveFolder = 205;
inline constexpr ResultCode kNoMethod = 206;
inline constexpr ResultCode kNoName = 207;
inline constexpr ResultCode kNoUrl = 208;
inline constexpr ResultCode kBadAction = 209;
inline constexpr ResultCode kNoAction = 210;
inline constexpr ResultCode kHostUnresolved = 211;
inline constexpr ResultCode kSendFailed = 212;
inline constexpr ResultCode kRecvFailed = 213;
inline constexpr ResultCode kUnknownFileSize = 214;
inline constexpr ResultCode kTlsFailed = 215;
inline constexpr ResultCode kRecvTimeout = 216;

/// The service's table. Code 1 reads `*status_text` at formatting time, so it must outlive
/// the table.
[[nodiscard]] ServiceErrorTable ErrorTable(const std::string* status_text);

}  // namespace fetchsvc
