#include <cerrno>

#include "foundation/os_errors.h"

namespace os_error {

const ResultCode kInvalidArgument = OsError(EINVAL);
const ResultCode kBadHandle = OsError(EBADF);
const ResultCode kFileNotFound = OsError(ENOENT);
const ResultCode kNoBufferSpace = OsError(ENOBUFS);
const ResultCode kDeviceFailed = OsError(EIO);
const ResultCode kNoSuchPrinter = OsError(ENODEV);
const ResultCode kTimedOut = OsError(ETIMEDOUT);
const ResultCode kNoMemory = OsError(ENOMEM);

bool IsFileNotFound(ResultCode code) { return code == kFileNotFound; }

}  // namespace os_error
