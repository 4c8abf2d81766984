/*
 * Finds programs and source files through environment variables with built-in defaults, and gives
 * tests temporary folders and whole-file reads and writes. A variable that is set but empty counts
 * as unset.
 */
#include "tests/test_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/windows_target.h"

namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

std::string BinPath(const std::string& program) {
  if (TestingWindowsPrograms() &&
      (program == "periphsvc" || program == "pinpadsvc" || program == "labelsvc")) {
    return WindowsProgramPath(program);
  }
  return EnvOr("POS_BIN_DIR", POS_DEFAULT_BIN_DIR) + "/" + program;
}

std::string SourcePath(const std::string& relative) {
  return EnvOr("POS_SOURCE_DIR", POS_DEFAULT_SOURCE_DIR) + "/" + relative;
}

TempDir::TempDir() {
  std::string tmpl = EnvOr("TMPDIR", "/tmp") + "/pos-test-XXXXXX";
  // mkdtemp replaces the six X characters in the string itself, so tmpl then holds the real name.
  char* made = mkdtemp(tmpl.data());
  if (!made) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, which would end the program
  // if it left a destructor.
  std::filesystem::remove_all(path_, ec);
}

void WriteFileOrDie(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
    abort();
  }
}

std::string ReadFileOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
