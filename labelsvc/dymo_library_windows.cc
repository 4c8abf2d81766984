#include <windows.h>

#include <algorithm>

#include "foundation/wide_text.h"
#include "labelsvc/dymo_library.h"

const char* const kDymoLibraryFile = "Labels.dll";

// In UTF-8, as every path the services pass on: the folder the till was unpacked to may
// hold any script.
std::string ModuleDirPath(std::string_view suffix) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string dir =
      length > 0 && length < MAX_PATH ? Utf8FromWide(std::wstring_view(path, length)) : ".";
  const size_t slash = dir.find_last_of("\\/");
  dir.resize(slash == std::string::npos ? 0 : slash);
  return dir.append(suffix);
}

void* LoadDymoLibrary(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  std::wstring wide;
  if (WideFromUtf8(native, &wide) != kSuccess) return nullptr;
  return reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
}

void* DymoLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
