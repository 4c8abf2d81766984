// The DYMO measurement of many turned texts through the label library: an address label
// (3.5 x 1.1 in) and a 4 x 6 in label with 100 and with 400 texts turned by 90 degrees,
// each measured before it is placed, as labelsvc builds it. Prints the time of each label
// (best of the rounds, wall and CPU) and the CPU time per turned text; with a time per text
// that stays flat as the count grows, the measurement is linear in the label's objects.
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

struct LabelSize {
  const char* name;
  uint32_t width, height;  // twips
};
constexpr LabelSize kLabels[] = {{"3.5 x 1.1 in", 5040, 1584}, {"4 x 6 in", 5760, 8640}};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

Times BuildLabel(const DymoSdk& sdk, const std::string& folder, const LabelSize& size, int texts) {
  const Clock::time_point start = Clock::now();
  const double start_cpu = CpuSeconds();
  DymoLabelBuilder builder(sdk);
  uint32_t width = size.width, height = size.height;
  builder.Prepare(folder, &width, &height);
  // A grid of turned prices, 20 to a row, as many rows as the label holds and then again
  // over them.
  const uint32_t rows = std::max<uint32_t>(1, (height - 1200) / 360);
  for (int i = 0; i < texts; ++i) {
    const uint32_t x = 200 + static_cast<uint32_t>(i % 20) * 240;
    const uint32_t y = 1200 + static_cast<uint32_t>(i / 20) % rows * 360;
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
  for (const LabelSize& size : kLabels) {
    for (int texts : counts) {
      Times best;
      // One round for the large counts: before the measurement was linear they took minutes.
      for (int round = 0; round < (texts > 100 ? 1 : kRounds); ++round) {
        const Times t = BuildLabel(sdk, folder, size, texts);
        best.wall = std::min(best.wall, t.wall);
        best.cpu = std::min(best.cpu, t.cpu);
      }
      std::printf("%-12s %5d turned texts: %8.3f s, CPU %8.3f s (%.2f ms CPU per text)\n",
                  size.name, texts, best.wall, best.cpu, best.cpu * 1000 / texts);
    }
  }
  const std::string def = std::string(folder) + "/Labels.def";
  std::remove(def.c_str());
  rmdir(folder);
  return 0;
}
