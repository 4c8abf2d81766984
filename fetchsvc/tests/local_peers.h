// Local HTTP peers for the transfer tests and the benchmark: nginx from the distribution
// for realistic transfers (plain and TLS), and a scripted server for the edge cases nginx
// never produces. Everything listens on 127.0.0.1 with ports the kernel picks, and stops
// when its object goes. No test framework here, so the benchmark links it too.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// The test certificates made by make_test_certs.sh in `dir` (ca.crt, good, wronghost,
/// expired, unknown). Returns false when openssl failed.
bool MakeTestCertificates(const std::string& source_root, const std::string& dir);

/// One server block: plain HTTP when cert_file is empty, else TLS with that certificate.
struct NginxSite {
  std::string cert_file;
  std::string key_file;
};

/// A private nginx (no master process, logs in its own folder) serving `root`.
class NginxServer {
 public:
  /// Starts nginx with one listener per site and waits until all accept connections.
  /// Returns null (with `*error` set) when it does not come up.
  static std::unique_ptr<NginxServer> Start(const std::string& root,
                                            const std::vector<NginxSite>& sites,
                                            std::string* error);
  ~NginxServer();
  std::uint16_t port(std::size_t site) const { return ports_.at(site); }

 private:
  NginxServer() = default;
  std::unique_ptr<ScratchDir> dir_;
  std::vector<std::uint16_t> ports_;
  pid_t pid_ = -1;
};

/// What the scripted server sends after it has read a whole request.
struct Script {
  std::vector<std::string> pieces;   // each sent on its own, in order
  std::chrono::milliseconds gap{0};  // pause before each piece after the first
  bool stall = false;                // keep the connection open, silent, at the end
  bool at_accept = false;            // send the pieces on accepting, reading nothing first
};

/// Splits `bytes` into one piece per byte.
std::vector<std::string> EveryByte(const std::string& bytes);

/// Serves `script` to every connection, one at a time, and records each request (none when
/// the script is sent at accepting: a TLS peer's hello is then left unread).
class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(Script script);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  /// "http://127.0.0.1:<port><path>"
  std::string Url(const std::string& path) const;
  /// "https://127.0.0.1:<port><path>"
  std::string TlsUrl(const std::string& path) const;
  /// The bytes of the latest request (header block and Content-Length body).
  std::string LastRequest();

 private:
  void Serve();
  void ServeOne(int fd);

  Script script_;
  int listen_fd_ = -1;
  int stop_fds_[2] = {-1, -1};  // written to on destruction, ends any wait
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::string last_request_;
  std::thread thread_;
};
