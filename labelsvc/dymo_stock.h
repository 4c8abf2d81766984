// DYMO label stocks: the 25 stocks the printers take, the choice of the nearest one for a
// template's size, and the Labels.def text that tells the label library about it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DymoStock {
  const char* name;
  uint32_t width;   // twips
  uint32_t height;  // twips
};

struct DymoStockChoice {
  const DymoStock* stock = nullptr;
  const char* orientation = "";  // "Landscape" or "Portrait"
  uint32_t width = 0;            // the label's width and height on that stock, twips
  uint32_t height = 0;
};

inline constexpr int kDymoStockCount = 25;
/// The stock table, in its fixed order.
const DymoStock* DymoStocks();

/// The stock nearest to a label of `width` x `height` twips: the smallest sum of the
/// absolute differences of width and height, the stock taken as it is ("Landscape") or
/// turned ("Portrait"); on equal distance the earlier row, and within a row Landscape.
DymoStockChoice ChooseStock(uint32_t width, uint32_t height);

/// The Labels.def text for a chosen stock, byte for byte what the library reads.
std::string LabelsDefinitionText(const DymoStockChoice& choice);
