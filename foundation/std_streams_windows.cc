// ReadFile and WriteFile on the handles behind the C runtime's descriptors, so no text-mode
// translation touches the bytes.
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "foundation/std_streams.h"

namespace {

// Handle-sized I/O counts are DWORDs.
constexpr std::size_t kMaxChunk = 1u << 30;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

std::size_t ReadInput(int fd, char* into, std::size_t size) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  // A closed pipe fails with ERROR_BROKEN_PIPE: the end of input.
  if (!ReadFile(handle, into, static_cast<DWORD>(std::min(size, kMaxChunk)), &got, nullptr)) {
    return 0;
  }
  return got;
}

bool WriteOutput(int fd, std::string_view bytes) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
    if (!WriteFile(handle, bytes.data(), chunk, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}
