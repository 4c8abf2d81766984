// Labels.def: the stock definitions the service writes before NewLabel.
//
//   [LABELS]
//   aaa=<stock name>
//   [aaa]
//   Orientation= Landscape|Portrait
//   Width= <twips>
//   Height= <twips>
//   ...
//
// Each key of [LABELS] names a section holding that stock's size; other keys are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labels {

struct StockDefinition {
  std::string name;
  bool landscape = false;  // the label lies across the feed: printed turned by 90 degrees
  int width_twips = 0;     // the label as designed (after orientation)
  int height_twips = 0;
};

/// The stock named `stock_name` in the text of a Labels.def file, or nothing when no key of
/// [LABELS] carries that name or its section lacks a positive width or height.
std::optional<StockDefinition> FindStock(std::string_view def_text, std::string_view stock_name);

}  // namespace labels
