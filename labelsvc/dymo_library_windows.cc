#include <windows.h>

#include <algorithm>

#include "labelsvc/dymo_library.h"

const char* const kDymoLibraryFile = "Labels.dll";

std::string ModuleDirPath(std::string_view suffix) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir = length > 0 && length < sizeof path ? std::string(path, length) : ".";
  const size_t slash = dir.find_last_of("\\/");
  dir.resize(slash == std::string::npos ? 0 : slash);
  return dir.append(suffix);
}

void* LoadDymoLibrary(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return reinterpret_cast<void*>(LoadLibraryA(native.c_str()));
}

void* DymoLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
