// The option list of an EPL2 2D barcode ("b" command), built from the element's
// attributes in a fixed order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "labelsvc/element_reader.h"

/// Most options a 2D barcode takes.
inline constexpr std::size_t kMax2DOptions = 30;

/// The option texts, in table order, for a 2D barcode of type `type_name` whose attributes
/// `reader` reads. Failed checks (206, 209) are recorded in the reader.
[[nodiscard]] std::vector<std::string> Build2DOptions(std::string_view type_name,
                                                      ElementReader& reader);
