#include <io.h>
#include <windows.h>

#include "foundation/console.h"

bool PrepareConsoleInput(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  (void)SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  return true;
}

// A write to a closed pipe fails with ERROR_NO_DATA; there is no signal to ignore.
void IgnoreBrokenPipe() {}
