/*
 * Opens a name with no access rights, sharing everything, and turns the handle into a volume
 * serial number and file index, so two names can be compared as files.
 */
#include "dbfeeder/file_probe_windows.h"

ProbedFile::ProbedFile(const std::wstring& path, DWORD flags)
    : handle_(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, flags, nullptr)) {}

ProbedFile::~ProbedFile() {
  if (is_open()) CloseHandle(handle_);
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  // Widened before the shift: high 1 and low 2 give 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> IdentityOfName(const std::wstring& path) {
  const ProbedFile file(path);
  if (!file.is_open()) return std::nullopt;
  return IdentityOf(file.handle());
}
