// Drives the built dbfeeder over pipes against a temporary table folder, error folder and
// keyed database, and reads the database back with the sqlcipher command-line tool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/service_process.h"
#include "tests/test_paths.h"

/// Runs `sql` in the sqlcipher tool on `database` opened with `key` (no key when empty);
/// returns what the tool printed (list mode, "|" between columns), stderr included.
std::string Sqlcipher(const std::string& database, const std::string& key, const std::string& sql);

class DbfeederRun {
 public:
  DbfeederRun();

  const std::string& database() const { return database_; }
  std::string InFolder() const { return dir_.File("in"); }
  std::string ErrorFolder() const { return dir_.File("errors"); }
  std::string InFile(const std::string& name) const { return InFolder() + "/" + name; }

  /// Starts (or restarts) the service: the program under test (dbfeeder.exe under wine when
  /// the tests drive the Windows build), or the Linux program whichever is under test.
  void Start();
  void StartLinuxProgram();
  /// Asks the service to shut down and waits for its exit.
  void Shutdown();
  ServiceProcess& service() { return *service_; }
  void Stop() { service_.reset(); }

  /// The initialize request for this run's folders and database.
  std::string InitializeRequest(const std::string& key, const std::string& mid = "1") const;
  /// Sends it and returns the reply line.
  std::string Initialize(const std::string& key = kKey);
  /// SQL through the sqlcipher tool with this run's key.
  std::string Sql(const std::string& sql) const { return Sqlcipher(database_, kKey, sql); }

  /// Places a table file the way a producer does: written under "~" and renamed.
  void Drop(const std::string& name, const std::string& content) const;
  /// The next line the service writes (an update line while files are applied).
  std::string NextLine();
  /// Names in the error folder, sorted.
  std::vector<std::string> ErrorFolderNames() const;

  static inline const std::string kKey = "pa'ss;wo rd\\";

 private:
  TempDir dir_;
  std::string database_;
  std::unique_ptr<ServiceProcess> service_;
};

/// The update line the service writes for one file.
std::string UpdateLineFor(const std::string& table, int rows, int error_line,
                          const std::string& file, const std::string& message);
