// The DYMO measurement of many turned texts through the label library: a 4 x 6 inch label
// with 100 and with 400 texts turned by 90 degrees, each measured before it is placed, as
// labelsvc builds it. Prints the time of each label (best of the rounds) and the time per
// turned text; with a time per text that stays flat as the count grows, the measurement is
// linear in the label's objects.
//   cmake --build build --target dymo_measure_bench && build/bin/dymo_measure_bench [count...]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "labelsvc/dymo_label_builder.h"
#include "labelsvc/dymo_library.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr uint32_t kLabelWidth = 5760;   // 4 in, twips
constexpr uint32_t kLabelHeight = 8640;  // 6 in

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

Times BuildLabel(const DymoSdk& sdk, const std::string& folder, int texts) {
  const Clock::time_point start = Clock::now();
  const double start_cpu = CpuSeconds();
  DymoLabelBuilder builder(sdk);
  uint32_t width = kLabelWidth, height = kLabelHeight;
  builder.Prepare(folder, &width, &height);
  // A grid of turned prices, 20 to a row.
  for (int i = 0; i < texts; ++i) {
    const uint32_t x = 200 + static_cast<uint32_t>(i % 20) * 270;
    const uint32_t y = 1200 + static_cast<uint32_t>(i / 20) * 360;
    builder.AddText({"t" + std::to_string(i), "Article " + std::to_string(i) + " - 4,95 EUR",
                     "DejaVu Sans 10", x, y, '1', 'N'});
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), CpuSeconds() - start_cpu};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 400};
  DymoLibrary library(ModuleDirPath("/" + std::string(kDymoLibraryFile)));
  DymoSdk sdk;
  if (library.Bind(&sdk) != kSuccess) {
    std::fprintf(stderr, "dymo_measure_bench: %s not found beside the program\n", kDymoLibraryFile);
    return 1;
  }
  char folder_template[] = "/tmp/dymo-measure-bench-XXXXXX";
  const char* folder = mkdtemp(folder_template);
  if (folder == nullptr) return 1;
  for (int texts : counts) {
    Times best;
    // One round for the large counts: before the measurement was linear they took minutes.
    for (int round = 0; round < (texts > 100 ? 1 : kRounds); ++round) {
      const Times t = BuildLabel(sdk, folder, texts);
      best.wall = std::min(best.wall, t.wall);
      best.cpu = std::min(best.cpu, t.cpu);
    }
    std::printf("%5d turned texts: %8.3f s, CPU %8.3f s (%.2f ms CPU per text)\n", texts, best.wall,
                best.cpu, best.cpu * 1000 / texts);
  }
  const std::string def = std::string(folder) + "/Labels.def";
  std::remove(def.c_str());
  rmdir(folder);
  return 0;
}
