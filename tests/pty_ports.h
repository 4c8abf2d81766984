// Pseudo-terminals playing serial devices: the test holds the master side, the service
// opens the slave, reached as COMn through a temporary ports folder (POS_PORTS_DIR).
#pragma once

#include <chrono>
#include <set>
#include <string>

class PtyDevice {
 public:
  /// Opens a pty pair in raw mode. Check ok().
  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  bool ok() const { return master_ >= 0; }
  int master_fd() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  /// Writes all bytes to the master side (the device speaking).
  void Write(const std::string& bytes);
  /// Exactly `count` bytes, or what arrived when `timeout` passed.
  std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Everything that arrives until the line has been quiet for `quiet`.
  std::string ReadUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
  /// Closes the device side, as a device that is unplugged: the port's reads and writes
  /// fail from then on. Write and Read must not be called afterwards.
  void HangUp();

 private:
  int master_ = -1;
  int slave_keepalive_ = -1;  // keeps the pty open between the service's opens
  std::string slave_path_;
};

/// A temporary ports folder; sets POS_PORTS_DIR while it lives (children inherit it).
class TempPortsFolder {
 public:
  TempPortsFolder();
  ~TempPortsFolder();
  TempPortsFolder(const TempPortsFolder&) = delete;
  TempPortsFolder& operator=(const TempPortsFolder&) = delete;

  const std::string& path() const { return path_; }
  /// Makes COM<number> a symlink to `device`.
  void Map(int number, const std::string& device);
  void Unmap(int number);

 private:
  std::string path_;
  std::set<int> wine_ports_;  // ports also mapped in the wine prefix
  std::string previous_;
  bool had_previous_ = false;
};
