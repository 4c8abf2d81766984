// The peripheral service's own result codes (1-11 and the OPOS codes 101-116) and their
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

/// The table every error text of this service is made from.
const ServiceErrorTable& ErrorTable();

/// formatErrorText with this service's table.
[[nodiscard]] std::string ErrorText(ResultCode code);

}  // namespace periphsvc
