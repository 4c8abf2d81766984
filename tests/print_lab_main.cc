// print_lab: a private print server for the demo and for trying the services by hand.
//
//   print_lab OUTPUT_DIR [--until-signal] [--queue NAME,DESCRIPTION,MAKE_MODEL,WIDTH_MM,DPI]...
//
// Starts cupsd with the queues named (an empty MAKE_MODEL makes a raw queue), or a receipt
// printer "ReceiptPrinter" and a label printer "ZebraLabel" when none is named. Each queue
// delivers to its own fake network printer, which saves every job as
// OUTPUT_DIR/<queue>-<nnn>.bin and its picture beside it as <queue>-<nnn>.png (drawn at the
// queue's width and resolution; a job that cannot be drawn is reported on stderr). Prints
// "CUPS_SERVER=<socket>" and "ready", then runs until standard input ends (unless --until-signal)
// or SIGTERM/SIGINT arrives.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jobview/job_reader.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"

namespace {

struct LabQueue {
  std::string name;
  QueueOptions options;
};

std::vector<LabQueue> DefaultQueues() {
  LabQueue receipt{"ReceiptPrinter", {}};
  receipt.options.description = "EPSON TM-T20II Receipt";
  receipt.options.make_model = "EPSON TM-T20II Receipt";
  receipt.options.paper_width_mm = 80;
  receipt.options.paper_length_mm = 200;
  receipt.options.resolution_dpi = 203;
  LabQueue label{"ZebraLabel", {}};
  label.options.description = "Zebra GK420d";
  label.options.make_model = "ZDesigner GK420d";
  label.options.paper_width_mm = 102;
  label.options.paper_length_mm = 152;
  label.options.resolution_dpi = 203;
  return {receipt, label};
}

bool ParseQueue(const std::string& description, LabQueue* queue) {
  std::vector<std::string> fields;
  std::stringstream in(description);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (fields.empty() || fields[0].empty() || fields.size() > 5) return false;
  fields.resize(5);
  queue->name = fields[0];
  queue->options.description = fields[1];
  queue->options.make_model = fields[2];
  queue->options.paper_width_mm = std::atoi(fields[3].c_str());
  queue->options.resolution_dpi = std::atoi(fields[4].c_str());
  return true;
}

// The job's picture beside it, written under a dot name and renamed like the job.
void SavePicture(const std::string& folder, const std::string& name, const QueueOptions& options) {
  jobview::ReadOptions read;
  if (options.resolution_dpi > 0) read.dpi = options.resolution_dpi;
  read.width_mm = options.paper_width_mm;
  const std::string png = name.substr(0, name.size() - 4) + ".png";
  std::string side_list, error;
  if (!jobview::RenderJobFile(folder + "/" + name, folder + "/." + png, read, &side_list, &error)) {
    std::fprintf(stderr, "print_lab: no picture: %s\n", error.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::rename(folder + "/." + png, folder + "/" + png, ec);
}

// Saves jobs whole: written under a dot name, then renamed, so readers never see half a job.
FakePrinter::JobHandler JobSaver(const std::string& folder, const std::string& queue,
                                 const QueueOptions& options) {
  auto counter = std::make_shared<std::atomic<int>>(0);
  return [folder, queue, options, counter](std::string job) {
    char number[16];
    std::snprintf(number, sizeof(number), "%03d", ++*counter);
    std::string name = queue + "-" + number + ".bin";
    std::string temp = folder + "/." + name;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(job.data(), static_cast<std::streamsize>(job.size()));
    out.close();
    std::error_code ec;
    std::filesystem::rename(temp, folder + "/" + name, ec);
    if (!out || ec) {
      std::fprintf(stderr, "print_lab: cannot save %s\n", name.c_str());
      return;
    }
    SavePicture(folder, name, options);
  };
}

int Usage() {
  std::fprintf(stderr,
               "usage: print_lab OUTPUT_DIR [--until-signal] "
               "[--queue NAME,DESCRIPTION,MAKE_MODEL,WIDTH_MM,DPI]...\n");
  return 2;
}

// Blocks until SIGTERM/SIGINT, or the end of standard input when `watch_stdin`.
void WaitForStop(int signal_fd, bool watch_stdin) {
  for (;;) {
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {watch_stdin ? 0 : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    if (fds[1].revents) {
      char buf[256];
      if (read(0, buf, sizeof(buf)) <= 0) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string folder = argv[1];
  bool watch_stdin = true;
  std::vector<LabQueue> queues;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    LabQueue queue;
    if (arg == "--until-signal") {
      watch_stdin = false;
    } else if (arg == "--queue" && i + 1 < argc && ParseQueue(argv[++i], &queue)) {
      queues.push_back(queue);
    } else {
      return Usage();
    }
  }
  if (queues.empty()) queues = DefaultQueues();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  folder = std::filesystem::absolute(folder, ec).string();

  // Signals are taken through a descriptor; block them before any thread starts.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  int signal_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);

  std::vector<std::unique_ptr<FakePrinter>> printers;
  PrivateCupsServer server;
  if (!server.ok()) {
    std::fprintf(stderr, "print_lab: cupsd did not start\n");
    return 1;
  }
  for (LabQueue& queue : queues) {
    printers.push_back(std::make_unique<FakePrinter>(JobSaver(folder, queue.name, queue.options)));
    queue.options.device_uri = printers.back()->uri();
    if (!server.AddQueue(queue.name, queue.options)) {
      std::fprintf(stderr, "print_lab: cannot add queue %s\n", queue.name.c_str());
      return 1;
    }
  }
  std::printf("CUPS_SERVER=%s\nready\n", server.socket_path().c_str());
  std::fflush(stdout);
  WaitForStop(signal_fd, watch_stdin);
  return 0;
}
