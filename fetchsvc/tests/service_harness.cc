#include "fetchsvc/tests/service_harness.h"

#include <gtest/gtest.h>

#include "tests/windows_target.h"

namespace {
bool EndsRequest(const std::string& line) {
  return line.rfind("{\"status\":\"begin\"", 0) != 0 &&
         line.rfind("{\"event\":\"progress\"", 0) != 0;
}
}  // namespace

// The build names the program's path: ctest's environment carries only the first of the
// two variables that pos_add_test sets, so BinPath() cannot be relied on. Under wine the
// Windows program takes its place.
FetchsvcSession::FetchsvcSession(const ServiceProcess::Env& env)
    : process_(ServiceProcess::Start(
          TestingWindowsPrograms() ? WindowsProgramPath("fetchsvc") : FETCHSVC_PROGRAM, "", env)) {}

std::string FetchsvcSession::Initialize() {
  return Request("{\"action\":\"initialize\",\"streamFolder\":\"" + stream_dir() +
                 "\",\"saveFolder\":\"" + save_dir() + "\",\"mid\":\"1\"}");
}

std::string FetchsvcSession::Request(const std::string& json) {
  process_->Write(json + "\r\n");
  std::string lines;
  for (;;) {
    std::string line = process_->ReadLine(std::chrono::seconds(60));
    lines += line;
    if (line.empty() || EndsRequest(line)) return lines;
  }
}

std::string FetchsvcSession::StreamJson(const std::string& url, const std::string& save_as,
                                        const std::string& extra) {
  return "{\"action\":\"stream\",\"method\":\"GET\",\"name\":\"f\",\"url\":\"" + url +
         "\",\"saveAs\":\"" + save_as + "\"" + extra + ",\"mid\":\"9\"}";
}

std::string QuietSuccessLines(const std::string& name, std::size_t size) {
  std::string n = std::to_string(size);
  return "{\"status\":\"begin\",\"name\":\"" + name + "\"}\r\n" +
         "{\"event\":\"progress\",\"name\":\"" + name + "\",\"bytesLoaded\":\"" + n +
         "\",\"bytesTotal\":\"" + n + "\"}\r\n" + "{\"event\":\"complete\",\"name\":\"" + name +
         "\"}\r\n";
}
