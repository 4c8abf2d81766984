// A private CUPS server for tests and the demo: its own config folder, a unix socket, a
// non-root User, and CUPS_SERVER pointing at it. Queues deliver to FakePrinter sockets.
// Starts and stops inside the test run and leaves nothing running.
#pragma once

#include <sys/types.h>

#include <string>

struct QueueOptions {
  std::string device_uri;   // e.g. FakePrinter::uri(), "serial:/dev/pts/3", "usb://Zebra/X"
  std::string description;  // printer-info
  std::string make_model;   // driver name; empty makes a raw queue ("Local Raw Printer")
  int resolution_dpi = 0;   // default resolution; 0 leaves it unset
  int paper_width_mm = 0;   // default media width; 0 leaves it unset
  int paper_length_mm = 0;  // default media length (with the width)
  std::string ppd_extra;    // further PPD lines (e.g. a cupsFilter2 line); needs make_model
};

class PrivateCupsServer {
 public:
  /// Starts cupsd and sets CUPS_SERVER in this process's environment, so the services the
  /// test starts afterwards (and libcups calls in the test) reach it. Check ok().
  PrivateCupsServer();
  /// Stops cupsd (by its own pid) and removes its folder; restores CUPS_SERVER.
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& socket_path() const { return socket_path_; }
  const std::string& folder() const { return folder_; }

  /// Adds an enabled, accepting queue. Returns false (and reports why) on failure.
  bool AddQueue(const std::string& name, const QueueOptions& options);
  bool RemoveQueue(const std::string& name);
  /// cupsdisable / cupsenable: a disabled queue reads as stopped (paused).
  bool Disable(const std::string& name);
  bool Enable(const std::string& name);
  /// Sets printer-state-reasons (e.g. "offline-report", "media-empty-error"), or "none".
  bool SetStateReasons(const std::string& name, const std::string& reasons);
  /// SIGSTOP and SIGCONT to cupsd: a hung print server that still accepts connections
  /// (the kernel queues them) but answers nothing. The destructor resumes it first.
  void Hang();
  void Resume();

 private:
  std::string folder_;
  std::string socket_path_;
  std::string previous_cups_server_;
  bool had_cups_server_ = false;
  pid_t pid_ = -1;
  bool hung_ = false;
};
