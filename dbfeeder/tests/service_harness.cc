/*
 * Runs the dbfeeder program for tests and talks to it in JSON lines over a ServiceProcess. A
 * DbfeederRun sets up its input and error folders at construction; Start or StartLinuxProgram must
 * succeed before requests are written or lines read, because those calls use service_ unchecked.
 * Tests then drop files into the input folder, compare the answer with UpdateLineFor, and can look
 * into the database with Sqlcipher.
 */
#include "dbfeeder/tests/service_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/command_output.h"
#include "tests/windows_target.h"

namespace {

namespace fs = std::filesystem;

// Doubles inner single quotes as SQL string literals need: it's becomes 'it''s'.
std::string SqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// The program beside this test executable (both land in build/bin): ctest hands the
// tests only the first of their environment entries, so POS_BIN_DIR may be missing.
std::string LinuxDbfeederPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path beside = self.parent_path() / "dbfeeder";
  return !error && fs::exists(beside) ? beside.string() : BinPath("dbfeeder");
}

std::string DbfeederPath() {
  return TestingWindowsPrograms() ? WindowsProgramPath("dbfeeder") : LinuxDbfeederPath();
}

}  // namespace

std::string Sqlcipher(const std::string& database, const std::string& key, const std::string& sql) {
  TempDir scratch;
  std::string script;
  if (!key.empty()) script += "PRAGMA key=" + SqlQuoted(key) + ";\n";
  script += sql + "\n";
  WriteFileOrDie(scratch.File("script.sql"), script);
  const std::string command =
      "sqlcipher -batch '" + database + "' < '" + scratch.File("script.sql") + "' 2>&1";
  return CommandOutput(command);
}

DbfeederRun::DbfeederRun() : database_(dir_.File("pos.db")) {
  mkdir(InFolder().c_str(), 0755);
  mkdir(ErrorFolder().c_str(), 0755);
}

void DbfeederRun::Start() {
  // Lets go of the previous process before the next one starts; the assignment alone would do so
  // only afterwards.
  service_.reset();
  service_ = ServiceProcess::Start(DbfeederPath());
  ASSERT_NE(service_, nullptr);
}

void DbfeederRun::StartLinuxProgram() {
  service_.reset();
  service_ = ServiceProcess::Start(LinuxDbfeederPath());
  ASSERT_NE(service_, nullptr);
}

void DbfeederRun::Shutdown() {
  service_->Write("{\"action\":\"shutdown\",\"mid\":\"end\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), "{\"status\":\"success\",\"mid\":\"end\"}\r\n");
  EXPECT_EQ(service_->WaitExit(), 0);
  service_.reset();
}

// The values are inserted unescaped, so they must hold no double quote or backslash.
std::string DbfeederRun::InitializeRequest(const std::string& key, const std::string& mid) const {
  return "{\"action\":\"initialize\",\"folder\":\"" + InFolder() + "\",\"errorFolder\":\"" +
         ErrorFolder() + "\",\"database\":\"" + database_ + "\",\"key\":\"" + key +
         "\",\"mid\":\"" + mid + "\"}\r\n";
}

std::string DbfeederRun::Initialize(const std::string& key) {
  service_->Write(InitializeRequest(key));
  return service_->ReadLine();
}

// The rename within one folder makes the finished file appear under its name in one step, so a
// reader cannot find it half written.
void DbfeederRun::Drop(const std::string& name, const std::string& content) const {
  WriteFileOrDie(InFile("~" + name), content);
  std::filesystem::rename(InFile("~" + name), InFile(name));
}

std::string DbfeederRun::NextLine() { return service_->ReadLine(std::chrono::seconds(60)); }

std::vector<std::string> DbfeederRun::ErrorFolderNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ErrorFolder())) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives no fixed order, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// The spaces after the later commas, and the missing one before the table key, are part of the
// expected bytes.
std::string UpdateLineFor(const std::string& table, int rows, int error_line,
                          const std::string& file, const std::string& message) {
  return "{\"status\":\"update\",\"table\":\"" + table +
         "\", \"rowCount\":" + std::to_string(rows) +
         ", \"errorLine\":" + std::to_string(error_line) + ", \"file\":\"" + file +
         "\", \"errorMessage\":\"" + message + "\"}\r\n";
}
