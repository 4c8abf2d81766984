// jobview: an ESC/POS receipt job or an EPL2 label job to a PNG at the printer's resolution.
//
//   jobview JOB.bin -o PICTURE.png [--escpos|--epl2] [--dpi 203] [--width-mm 80]
//
// Prints the commands that print nothing and those not understood, one per line with their
// offset. Exits 1 with a message on a job it cannot read, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jobview/job_reader.h"

namespace {

int Usage() {
  std::fprintf(
      stderr, "usage: jobview JOB.bin -o PICTURE.png [--escpos|--epl2] [--dpi N] [--width-mm N]\n");
  return 2;
}

bool Number(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string job, png;
  jobview::ReadOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "-o" && has_value) {
      png = argv[++i];
    } else if (arg == "--escpos") {
      options.language = jobview::JobLanguage::kEscPos;
    } else if (arg == "--epl2") {
      options.language = jobview::JobLanguage::kEpl2;
    } else if (arg == "--dpi" && has_value) {
      if (!Number(argv[++i], 100, 600, &options.dpi)) return Usage();
    } else if (arg == "--width-mm" && has_value) {
      if (!Number(argv[++i], 10, 500, &options.width_mm)) return Usage();
    } else if (job.empty() && !arg.starts_with("-")) {
      job = arg;
    } else {
      return Usage();
    }
  }
  if (job.empty() || png.empty()) return Usage();
  std::string side_list, error;
  const bool ok = jobview::RenderJobFile(job, png, options, &side_list, &error);
  std::fputs(side_list.c_str(), stdout);
  if (!ok) {
    std::fprintf(stderr, "jobview: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
