// The operating-system errors that the services raise themselves, each spelled as the
// platform spells it (errno values on Linux, system error codes on Windows), so that the
// code and its system text are the ones a program of that platform would give.
#pragma once

#include "foundation/result_code.h"

namespace os_error {

/// A request or file that cannot be used as given (EINVAL; ERROR_INVALID_PARAMETER).
extern const ResultCode kInvalidArgument;
/// An operation on something that is not open (EBADF; ERROR_INVALID_HANDLE).
extern const ResultCode kBadHandle;
/// A file that does not exist (ENOENT; ERROR_FILE_NOT_FOUND). Test with IsFileNotFound.
extern const ResultCode kFileNotFound;
/// Output that would outgrow its buffer (ENOBUFS; ERROR_INSUFFICIENT_BUFFER).
extern const ResultCode kNoBufferSpace;
/// A device that failed an operation (EIO; ERROR_GEN_FAILURE).
extern const ResultCode kDeviceFailed;
/// A printer the print system does not know (ENODEV; ERROR_INVALID_PRINTER_NAME).
extern const ResultCode kNoSuchPrinter;
/// A deadline that passed (ETIMEDOUT; ERROR_TIMEOUT).
extern const ResultCode kTimedOut;
/// Memory that could not be had (ENOMEM; ERROR_NOT_ENOUGH_MEMORY).
extern const ResultCode kNoMemory;

/// True for every way the platform says a file is missing (on Windows a missing folder on
/// the way gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND).
[[nodiscard]] bool IsFileNotFound(ResultCode code);

}  // namespace os_error
