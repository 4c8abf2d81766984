#include <windows.h>

#include "foundation/os_errors.h"

namespace os_error {

const ResultCode kInvalidArgument = OsError(ERROR_INVALID_PARAMETER);
const ResultCode kBadHandle = OsError(ERROR_INVALID_HANDLE);
const ResultCode kFileNotFound = OsError(ERROR_FILE_NOT_FOUND);
const ResultCode kNoBufferSpace = OsError(ERROR_INSUFFICIENT_BUFFER);
const ResultCode kDeviceFailed = OsError(ERROR_GEN_FAILURE);
const ResultCode kNoSuchPrinter = OsError(ERROR_INVALID_PRINTER_NAME);
const ResultCode kTimedOut = OsError(ERROR_TIMEOUT);
const ResultCode kNoMemory = OsError(ERROR_NOT_ENOUGH_MEMORY);

bool IsFileNotFound(ResultCode code) {
  return code == kFileNotFound || code == OsError(ERROR_PATH_NOT_FOUND);
}

}  // namespace os_error
