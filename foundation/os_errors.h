// The platform's errors as the services see them: the codes they raise themselves, each
// spelled as the platform spells it (errno values on Linux, system error codes on Windows),
// so that the code and its system text are the ones a program of that platform would give,
// and the system's own text for a code. os_errors_posix.cc and os_errors_windows.cc hold the
// whole mapping, LastOsError (declared beside OsError in result_code.h) included.
#pragma once

#include <string>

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

/// The system's text for its error number `err` (strerror's on Linux, the message table's on
/// Windows, in UTF-8), without a line end; the error texts of codes above 0x10000 quote it.
[[nodiscard]] std::string SystemErrorText(int err);
