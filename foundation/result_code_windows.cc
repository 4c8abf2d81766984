#include <windows.h>

#include "foundation/result_code.h"

ResultCode LastOsError() {
  const DWORD error = GetLastError();
  // An unexplained failure still fails.
  return OsError(error != 0 ? static_cast<int>(error & 0xFFFF) : 0);
}
