/*
 * Finds the label stock nearest to a template's size and writes the definition text for it.
 * ChooseStock scans the constant table and returns a choice that points into it, so the choice
 * stays valid for the whole run and owns nothing. LabelsDefinitionText formats such a choice and
 * reads its stock name without a check, so it needs one whose stock is set.
 */
#include "labelsvc/dymo_stock.h"

#include <cstdio>
#include <limits>

namespace {

// Row order decides ties, so moving a row can change which stock is chosen. The array bound
// rejects extra rows, but a missing one would compile as a null name with size 0 x 0.
constexpr DymoStock kStocks[kDymoStockCount] = {
    {"30346 1/2 in x 1-7/8 in", 2700, 720},
    {"99017 Suspension File", 2880, 720},
    {"30327 File Folder", 4950, 806},
    {"30330 Return Address", 2880, 1080},
    {"30345 3/4 in x 2-1/2 in", 3600, 1080},
    {"30339 8mm Video (2 up)", 4049, 1080},
    {"99016 Video Spine", 8370, 1080},
    {"30325 Video Spine", 8460, 1080},
    {"11353 Multi-Purpose", 1440, 1440},
    {"11352 Return Address Int", 3060, 1440},
    {"30252 Address", 5040, 1581},
    {"30277 File Folder (2 up)", 4950, 1612},
    {"30334 2-1/4 in x 1-1/4 in", 3240, 1800},
    {"30321 Large Address", 5020, 2025},
    {"99018 Small Lever Arch", 10771, 2160},
    {"11356 White Name badge", 5040, 2340},
    {"30326 Video Top", 4411, 2611},
    {"30370 Zip Disk", 3375, 2880},
    {"30374 Appointment Card", 5040, 2880},
    {"30258 Diskette", 3960, 3060},
    {"99014 Shipping", 5715, 3060},
    {"30365 Name Badge Card", 5040, 3243},
    {"30253 Address (2 up)", 5040, 3328},
    {"99019 Large Lever Arch", 10771, 3329},
    {"30364 Name Badge Label", 5760, 3330},
};

constexpr const char* kLandscape = "Landscape";
constexpr const char* kPortrait = "Portrait";

// The label definition the library reads; the section name is a fixed placeholder.
constexpr const char* kDefinitionFormat =
    "[LABELS]\r\naaa=%s\r\n\r\n[aaa]\r\nOrientation= %s\r\nWidth= %lu\r\nHeight= %lu\r\n"
    "StockType= Label\r\nDraw1 = RoundRect(0, 0, %lu, %lu, 270, 270), Action(Add)\r\n";

// Subtracts the smaller from the larger, because an unsigned difference below zero would wrap to a
// huge distance.
uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

const DymoStock* DymoStocks() { return kStocks; }

DymoStockChoice ChooseStock(uint32_t width, uint32_t height) {
  DymoStockChoice best;
  uint32_t best_distance = std::numeric_limits<uint32_t>::max();
  for (const DymoStock& stock : kStocks) {
    const uint32_t as_is = Distance(width, stock.width) + Distance(height, stock.height);
    // Strictly less, so an equal later distance never replaces the one already held.
    if (as_is < best_distance) {
      best_distance = as_is;
      best = {&stock, kLandscape, stock.width, stock.height};
    }
    // The label's height is compared with the stock's width and the reverse: 720 x 2700 is 3960
    // away from the first row as it is, but 0 away turned.
    const uint32_t turned = Distance(height, stock.width) + Distance(width, stock.height);
    if (turned < best_distance) {
      best_distance = turned;
      best = {&stock, kPortrait, stock.height, stock.width};
    }
  }
  return best;
}

std::string LabelsDefinitionText(const DymoStockChoice& choice) {
  // Widened to match %lu, since uint32_t is not unsigned long on every platform.
  const unsigned long w = choice.width, h = choice.height;
  // With no buffer, snprintf only returns the length needed; the arguments must stay the same as
  // in the second call.
  const int size =
      snprintf(nullptr, 0, kDefinitionFormat, choice.stock->name, choice.orientation, w, h, w, h);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  snprintf(text.data(), text.size(), kDefinitionFormat, choice.stock->name, choice.orientation, w,
           h, w, h);
  // Drops the terminating null that snprintf needed room for, so the size covers the text alone.
  text.pop_back();
  return text;
}
