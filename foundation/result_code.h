// Result of every operation: 0 success, 1..0xFFFF the service's own codes,
// 0x10000 + n the operating-system error n (errno on Linux).
#pragma once

#include <cstdint>

using ResultCode = std::uint32_t;

inline constexpr ResultCode kSuccess = 0;
inline constexpr ResultCode kOsErrorBase = 0x10000;

/// The ResultCode for errno value `err` (ENOENT gives 0x10002, as on Windows).
[[nodiscard]] constexpr ResultCode OsError(int err) {
  return kOsErrorBase + static_cast<ResultCode>(err);
}

/// The ResultCode for the calling thread's current errno (GetLastError on Windows); never 0
/// even if errno is 0 (an unexplained failure still fails, as 0x10000 "Unknown error").
/// Defined with the rest of the platform's error mapping (foundation/os_errors.h).
[[nodiscard]] ResultCode LastOsError();

[[nodiscard]] constexpr bool IsOsError(ResultCode code) { return code >= kOsErrorBase; }
