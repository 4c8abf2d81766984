// Binding the label library (liblabels.so on Linux, Labels.dll on Windows): loaded once
// from the executable's folder and kept, its 29 entry points looked up by name for every
// DYMO job. The loading itself is per platform (dymo_library_posix.cc,
// dymo_library_windows.cc).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/result_code.h"
#include "labelsvc/labels/labels_api.h"

inline constexpr ResultCode kDymoLibraryMissing = 214;  // "labels.dll not found"
/// The library's file name on this platform.
extern const char* const kDymoLibraryFile;
inline constexpr int kDymoEntryPointCount = 29;

/// The entry point names, in look-up order.
extern const std::array<const char*, kDymoEntryPointCount> kDymoEntryPointNames;

/// The seven entry points the service calls, and every address found by name.
struct DymoSdk {
  int (*SetShadow)(int) = nullptr;
  int (*NewLabel)(const char*) = nullptr;
  int (*AddObject)(const char*, const char*, LabelsRect, int, const void*) = nullptr;
  intptr_t (*FindObject)(const char*) = nullptr;
  int (*DeleteLabelObject)(intptr_t) = nullptr;
  int (*DrawLabel)(LabelsDrawContext) = nullptr;
  int (*PrintLabel)(const char*, int, int, int) = nullptr;
  std::array<void*, kDymoEntryPointCount> addresses{};
};

/// The folder of the running executable followed by `suffix` ("/liblabels.so").
std::string ModuleDirPath(std::string_view suffix);

/// The library at `path`, or null when it cannot be loaded. Nothing unloads it: it stays
/// until the process ends.
void* LoadDymoLibrary(const std::string& path);

/// The address of `name` in `library`, or null.
void* DymoLibrarySymbol(void* library, const char* name);

/// The label library at one path: loaded at the first Bind that finds it, then kept.
class DymoLibrary {
 public:
  explicit DymoLibrary(std::string path) : path_(std::move(path)) {}

  /// Loads the library unless it is loaded already, then looks up the 29 names into
  /// `sdk`. 214 when the library cannot be loaded or lacks one of the seven entry points
  /// the service calls (calling a missing one would crash).
  [[nodiscard]] ResultCode Bind(DymoSdk* sdk);

 private:
  std::string path_;
  void* library_ = nullptr;  // null until a load succeeds; never unloaded
};
