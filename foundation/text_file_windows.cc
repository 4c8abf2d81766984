#include <windows.h>

#include <new>
#include <stdexcept>

#include "foundation/os_errors.h"
#include "foundation/text_file.h"

namespace {
struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
}  // namespace

ResultCode ReadTextFile(const std::string& path, std::string* out) {
  out->clear();
  FileHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return LastOsError();
  // A pipe or a device (NUL, CON, a COM port) may never end or may wait for its peer: only
  // files on a disk are read.
  if (GetFileType(file.handle) != FILE_TYPE_DISK) return os_error::kInvalidArgument;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle, &size)) return LastOsError();
  try {
    out->resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return kReadFileNoMemory;
  } catch (const std::length_error&) {
    return kReadFileNoMemory;
  }
  std::size_t have = 0;
  while (have < out->size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out->size() - have, 1u << 30));
    if (!ReadFile(file.handle, out->data() + have, want, &got, nullptr)) return LastOsError();
    if (got == 0) break;  // the file shrank while we read it
    have += got;
  }
  out->resize(have);
  return kSuccess;
}
