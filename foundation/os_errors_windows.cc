#include <windows.h>

#include "foundation/os_errors.h"
#include "foundation/wide_text.h"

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

namespace {
constexpr DWORD kMaxSystemText = 2000;
}  // namespace

ResultCode LastOsError() {
  const DWORD error = GetLastError();
  // An unexplained failure still fails.
  return OsError(error != 0 ? static_cast<int>(error & 0xFFFF) : 0);
}

// The system's message table, as the services' error texts quote it.
std::string SystemErrorText(int err) {
  // Wide, then UTF-8: a system of another language writes its texts outside ASCII.
  wchar_t buf[kMaxSystemText + 1];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(err), 0, buf, kMaxSystemText + 1, nullptr);
  std::string s = Utf8FromWide(std::wstring_view(buf, length));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
