// Where tests find the built programs and the source tree, and temporary folders.
#pragma once

#include <string>

/// build/bin/<program> of the build the test belongs to (POS_BIN_DIR overrides); a service
/// program of the Windows build when the tests drive that one (tests/windows_target.h).
std::string BinPath(const std::string& program);
/// <source root>/<relative> (POS_SOURCE_DIR overrides).
std::string SourcePath(const std::string& relative);

/// A fresh folder under $TMPDIR, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Writes `bytes` to `path` (replacing it); aborts the test on failure.
void WriteFileOrDie(const std::string& path, const std::string& bytes);
/// The whole file, or "" when it cannot be read.
std::string ReadFileOrEmpty(const std::string& path);
