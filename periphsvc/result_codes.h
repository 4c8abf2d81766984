// The peripheral service's own result codes (1-11, the OPOS codes 101-116 and 201) and their
// texts.
#pragma once

#include <string>

#include "foundation/error_text.h"
#include "foundation/result_code.h"

namespace periphsvc {

inline constexpr ResultCode kBadCommand = 2;
inline constexpr ResultCode kBadJson = 9;
inline constexpr ResultCode kUnknownDevice = 10;
inline constexpr ResultCode kUnknownDeviceType = 11;
inline constexpr ResultCode kBarcodeDataTooLong = 106;  // OPOS_E_ILLEGAL
/// Memory for an image that could not be had; not in the table, so its text is "Unknown error".
inline constexpr ResultCode kNoMemory = 201;

/// The table every error text of this service is made from.
const ServiceErrorTable& ErrorTable();

/// formatErrorText with this service's table.
[[nodiscard]] std::string ErrorText(ResultCode code);

}  // namespace periphsvc
