/*
 * Makes the named error codes from errno values and turns an error number into the system's text,
 * cut to a maximum length and stripped of trailing line ends.
 */
#include <string.h>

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

namespace {
constexpr std::size_t kMaxSystemText = 2000;
}  // namespace

// Call it straight after the failure, before another call can change errno.
ResultCode LastOsError() { return OsError(errno); }

std::string SystemErrorText(int err) {
  char buf[512];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  // A std::string must not be built from a null pointer.
  std::string s(text ? text : "");
  if (s.size() > kMaxSystemText) s.resize(kMaxSystemText);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
