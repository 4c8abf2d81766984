#include <windows.h>

#include <algorithm>
#include <vector>

#include "foundation/os_errors.h"
#include "foundation/wide_text.h"

namespace {

constexpr std::wstring_view kVerbatimPrefix = L"\\\\?\\";
constexpr std::wstring_view kVerbatimUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kNtPrefix = L"\\??\\";

bool IsSeparator(wchar_t c) { return c == L'\\'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The system's full path of a prefix that names a folder only ("." , "\", "D:"): never a
// reserved name, so the system's own rules (per-drive current folders) resolve it safely.
std::wstring FullFolderPath(const wchar_t* prefix) {
  const DWORD size = GetFullPathNameW(prefix, 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(prefix, size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

// Splits an absolute path ("D:\..." or "\\server\share\...") into its root, written in
// `\\?\` form, and the rest.
bool SplitRoot(std::wstring_view path, std::wstring* root, std::wstring_view* rest) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
    *root = std::wstring(kVerbatimPrefix) + std::wstring(path.substr(0, 2));
    *rest = path.substr(3);
    return true;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: both parts belong to the root.
    std::size_t end = path.find(L'\\', 2);
    if (end != std::wstring_view::npos) end = path.find(L'\\', end + 1);
    if (end == std::wstring_view::npos) end = path.size();
    *root = std::wstring(kVerbatimUncPrefix) + std::wstring(path.substr(2, end - 2));
    *rest = path.substr(end < path.size() ? end + 1 : end);
    return true;
  }
  return false;
}

// Appends the steps of `rest` to `steps`, resolving "." and ".." and empty steps.
void AddSteps(std::wstring_view rest, std::vector<std::wstring_view>* steps) {
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(L'\\'), rest.size());
    const std::wstring_view step = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (step.empty() || step == L".") continue;
    if (step == L"..") {
      if (!steps->empty()) steps->pop_back();
      continue;
    }
    steps->push_back(step);
  }
}

}  // namespace

ResultCode WideFromUtf8(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return kSuccess;
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length == 0) return LastOsError();
  wide->resize(static_cast<std::size_t>(length));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide->data(), length) !=
      length) {
    wide->clear();
    return LastOsError();
  }
  return kSuccess;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  }
  return utf8;
}

ResultCode FilePathFromUtf8(std::string_view utf8_path, std::wstring* path) {
  std::wstring given;
  if (ResultCode rc = WideFromUtf8(utf8_path, &given); rc != kSuccess) return rc;
  for (wchar_t& c : given) {
    if (c == L'/') c = L'\\';  // never part of a Windows name
  }
  path->clear();
  if (given.empty()) return os_error::kFileNotFound;
  const std::wstring_view view(given);
  if (view.starts_with(kVerbatimPrefix)) {
    *path = std::move(given);
    return kSuccess;
  }
  // A device, never a file; the NT form may name one as well.
  if (view.starts_with(kDevicePrefix) || view.starts_with(kNtPrefix)) {
    return os_error::kInvalidArgument;
  }
  std::wstring root;
  std::wstring_view rest;
  std::wstring base;
  if (!SplitRoot(view, &root, &rest)) {
    // Relative ("a\b"), rooted ("\a") or drive-relative ("D:a"): the system resolves the
    // folder part, the names stay as written.
    std::wstring_view relative = view;
    if (IsSeparator(view[0])) {
      base = FullFolderPath(L"\\");
      relative.remove_prefix(1);
    } else if (view.size() >= 2 && IsDriveLetter(view[0]) && view[1] == L':') {
      base = FullFolderPath(std::wstring(view.substr(0, 2)).c_str());
      relative.remove_prefix(2);
    } else {
      base = FullFolderPath(L".");
    }
    if (base.empty()) return LastOsError();
    if (base.back() != L'\\') base += L'\\';
    base += relative;
    if (!SplitRoot(base, &root, &rest)) return os_error::kInvalidArgument;
  }
  std::vector<std::wstring_view> steps;
  AddSteps(rest, &steps);
  *path = root;
  for (std::wstring_view step : steps) {
    *path += L'\\';
    *path += step;
  }
  if (steps.empty()) *path += L'\\';  // the root folder itself
  return kSuccess;
}
