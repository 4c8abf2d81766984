// Drives the built fetchsvc over pipes, as the front-end does.
#pragma once

#include <memory>
#include <string>

#include "tests/service_process.h"
#include "tests/test_paths.h"

class FetchsvcSession {
 public:
  explicit FetchsvcSession(const ServiceProcess::Env& env = {});

  ServiceProcess& process() { return *process_; }
  const std::string& stream_dir() const { return stream_.path(); }
  const std::string& save_dir() const { return save_.path(); }

  /// Sends initialize with both folders and returns its reply line.
  std::string Initialize();
  /// Sends one request line (CR LF added) and returns the lines up to and including the
  /// first that ends the request: a reply, a complete event or a stream error line.
  std::string Request(const std::string& json);
  /// A stream request line for `url` into `save_as`, with `extra` members appended.
  static std::string StreamJson(const std::string& url, const std::string& save_as,
                                const std::string& extra = "");

 private:
  TempDir stream_;
  TempDir save_;
  std::unique_ptr<ServiceProcess> process_;
};

/// The lines a successful transfer of `size` bytes without progress writes.
std::string QuietSuccessLines(const std::string& name, std::size_t size);
