// EPL2 label bytes to a page of drawing operations. Pure: no I/O.
#pragma once

#include <string_view>

#include "jobview/draw_ops.h"

namespace jobview {

struct LabelStock {
  int dpi = 203;
  int width_mm = 102;   // used when the job sets no width (q)
  int length_mm = 152;  // used when the job sets no form length (Q)
};

/// Reads a label job up to its first P (or the end). Text is Latin-1 (the 8-bit set the
/// label service selects). Commands that print nothing are noted, commands not understood
/// are listed and skipped. Fails on malformed parameters of a drawing command, graphic data
/// past the end of the job, or a label beyond the canvas limits.
[[nodiscard]] ParseResult ParseEpl2(std::string_view job, const LabelStock& stock = {});

}  // namespace jobview
