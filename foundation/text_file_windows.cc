#include <windows.h>

#include <algorithm>

#include "foundation/os_errors.h"
#include "foundation/read_whole.h"
#include "foundation/text_file.h"
#include "foundation/wide_text.h"

namespace {
struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
}  // namespace

ResultCode ReadTextFile(const std::string& path, std::string* out, const FileHeadCheck& check) {
  out->clear();
  std::wstring name;
  if (ResultCode rc = FilePathFromUtf8(path, &name); rc != kSuccess) return rc;
  FileHandle file{CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return LastOsError();
  // A pipe or a device (NUL, CON, a COM port) may never end or may wait for its peer: only
  // files on a disk are read.
  if (GetFileType(file.handle) != FILE_TYPE_DISK) return os_error::kInvalidArgument;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle, &size)) return LastOsError();
  return ReadWhole(
      static_cast<std::uint64_t>(size.QuadPart),
      [&file](std::span<char> into, std::size_t* got) {
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
        if (!ReadFile(file.handle, into.data(), want, &read, nullptr)) return LastOsError();
        *got = read;
        return kSuccess;
      },
      out, check);
}
