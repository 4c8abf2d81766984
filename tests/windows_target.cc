/*
 * Environment variables choose which build the tests drive and where wine lives, read afresh on
 * each call so nothing is cached. A mapped port lives in two places, a dosdevices symlink and a
 * registry key, both derived from the port number so that unmapping can find them again. Registry
 * edits run as child processes, and problems are reported as test failures rather than exceptions.
 */
#include "tests/windows_target.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

constexpr const char* kDefaultWine = "/usr/lib/wine/wine64";
// Where wine's Setup API finds root-enumerated devices, one key per port.
constexpr const char* kPortKeyPrefix = "HKLM\\System\\CurrentControlSet\\Enum\\ROOT\\PORTS\\";
constexpr const char* kPortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";

// Unset and empty variables look the same to callers.
std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Pads to four digits, so port 5 gives ...\PORTS\0005.
std::string PortKey(int number) {
  char key[16];
  snprintf(key, sizeof key, "%04d", number);
  return std::string(kPortKeyPrefix) + key;
}

// Runs `wine reg ...` and waits for it; quiet on success.
void RunReg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {WineLoader(), "reg"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Stops reg from asking for confirmation before it overwrites or deletes.
  argv.push_back("/f");
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> c_argv;
    // These pointers borrow from argv, which must stay unchanged until execv.
    for (std::string& a : argv) c_argv.push_back(a.data());
    c_argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(c_argv[0], c_argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers inherited from
    // the test process.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "wine reg did not run";
}

}  // namespace

bool TestingWindowsPrograms() { return !Env("POS_WINDOWS_BIN_DIR").empty(); }

std::string ByPlatform(const std::string& linux_text, const std::string& windows_text) {
  return TestingWindowsPrograms() ? windows_text : linux_text;
}

std::string WindowsProgramPath(const std::string& program) {
  return Env("POS_WINDOWS_BIN_DIR") + "/" + program + ".exe";
}

std::string WineLoader() {
  const std::string wine = Env("POS_WINE");
  return wine.empty() ? kDefaultWine : wine;
}

void MapWinePort(int number, const std::string& device) {
  const std::string link = Env("WINEPREFIX") + "/dosdevices/com" + std::to_string(number);
  std::error_code ec;
  // create_symlink fails on an existing name, so a stale link goes first; its own result then
  // replaces ec, so a missing link is no error.
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(device, link, ec);
  if (ec) ADD_FAILURE() << "cannot link " << link << ": " << ec.message();
  const std::string key = PortKey(number);
  const std::string friendly = "Communications Port (COM" + std::to_string(number) + ")";
  RunReg({"add", key, "/v", "ClassGUID", "/t", "REG_SZ", "/d", kPortsClassGuid});
  RunReg({"add", key, "/v", "Class", "/t", "REG_SZ", "/d", "Ports"});
  RunReg({"add", key, "/v", "FriendlyName", "/t", "REG_SZ", "/d", friendly});
}

void UnmapWinePort(int number) {
  std::error_code ec;
  std::filesystem::remove(Env("WINEPREFIX") + "/dosdevices/com" + std::to_string(number), ec);
  // Deleting the key drops all three values at once.
  RunReg({"delete", PortKey(number)});
}
