#include "labelsvc/dymo_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

const std::array<const char*, kDymoEntryPointCount> kDymoEntryPointNames = {
    "ReadLabelFile", "WriteLabelFile", "PrintLabel", "Output", "OutputXY", "DrawLabel",
    "SetZoom", "SetShadow", "GetLabelInfo", "GetLabelNames", "NewLabel", "IsModified",
    "SetModified", "AddObject", "EnumLabelObjects", "EnumVariableObjects", "WhichObject",
    "ObjectsAt", "CopyToClipboard", "PasteFromClipboard", "FindObject", "DeleteLabelObject",
    "BringObjectToFront", "SendObjectToBack", "SetAttributesEx", "GetAttributesEx", "GetInfo",
    "SetInfo", "ValidateBarCode"};

namespace {

void* g_library = nullptr;  // process-wide, never unloaded

template <typename F>
void Bind(const DymoSdk& sdk, std::string_view name, F* slot) {
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    if (name == kDymoEntryPointNames[i]) *slot = reinterpret_cast<F>(sdk.addresses[i]);
  }
}

}  // namespace

std::string ModuleDirPath(std::string_view suffix) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string dir = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(".");
  const size_t slash = dir.rfind('/');
  dir.resize(slash == std::string::npos ? 0 : slash);
  return dir.append(suffix);
}

ResultCode BindDymoLibrary(const std::string& path, DymoSdk* sdk) {
  if (g_library == nullptr) g_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (g_library == nullptr) return kDymoLibraryMissing;
  *sdk = DymoSdk{};
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    sdk->addresses[i] = dlsym(g_library, kDymoEntryPointNames[i]);
  }
  Bind(*sdk, "SetShadow", &sdk->SetShadow);
  Bind(*sdk, "NewLabel", &sdk->NewLabel);
  Bind(*sdk, "AddObject", &sdk->AddObject);
  Bind(*sdk, "FindObject", &sdk->FindObject);
  Bind(*sdk, "DeleteLabelObject", &sdk->DeleteLabelObject);
  Bind(*sdk, "DrawLabel", &sdk->DrawLabel);
  Bind(*sdk, "PrintLabel", &sdk->PrintLabel);
  const bool complete = sdk->SetShadow && sdk->NewLabel && sdk->AddObject && sdk->FindObject &&
                        sdk->DeleteLabelObject && sdk->DrawLabel && sdk->PrintLabel;
  return complete ? kSuccess : kDymoLibraryMissing;
}

// fontconfig keeps its font caches for the life of the process and never frees them; the
// leak checker of sanitizer builds would report them at every exit of a process that drew
// text. This hook (read only by LeakSanitizer) names them as expected.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
