#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "labelsvc/dymo_library.h"

const char* const kDymoLibraryFile = "liblabels.so";

std::string ModuleDirPath(std::string_view suffix) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string dir = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(".");
  const size_t slash = dir.rfind('/');
  dir.resize(slash == std::string::npos ? 0 : slash);
  return dir.append(suffix);
}

void* LoadDymoLibrary(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DymoLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

// fontconfig keeps its font caches for the life of the process and never frees them; the
// leak checker of sanitizer builds would report them at every exit of a process that drew
// text. This hook (read only by LeakSanitizer) names them as expected.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
