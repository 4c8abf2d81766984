// Result codes of the PIN pad service and their texts (the service's ServiceErrorTable).
#pragma once

#include "foundation/error_text.h"
#include "foundation/result_code.h"

namespace pinpadsvc {

inline constexpr ResultCode kFewParameters = 1;  // reserved; nothing reports it
inline constexpr ResultCode kBadCommand = 2;
inline constexpr ResultCode kTimeout = 3;
inline constexpr ResultCode kBadAnswer = 4;
inline constexpr ResultCode kPressCancel = 5;
inline constexpr ResultCode kWrongArgumentCount = 6;
inline constexpr ResultCode kKeyNotSaved = 7;
inline constexpr ResultCode kNotFound = 8;
inline constexpr ResultCode kReadNak = 9;
inline constexpr ResultCode kReadEot = 10;
inline constexpr ResultCode kBadJson = 200;
inline constexpr ResultCode kNoMid = 203;
inline constexpr ResultCode kNoAction = 210;

/// The table every error text of this service is made from.
const ServiceErrorTable& ErrorTable();

/// formatErrorText with this service's table.
[[nodiscard]] std::string ErrorText(ResultCode code);

}  // namespace pinpadsvc
