// ESC/POS receipt bytes to a page of drawing operations. Pure: no I/O.
#pragma once

#include <string_view>

#include "jobview/draw_ops.h"

namespace jobview {

struct ReceiptPaper {
  int dpi = 203;
  int width_mm = 80;  // paper; the printable width is 8 mm less (576 dots on 80 mm)
};

/// Reads a receipt job. Text is decoded through the code table map in the table that ESC t
/// chose; commands that print nothing are noted, commands not understood are listed and
/// skipped. Fails on a command cut off by the end of the job, a length pointing past it, or
/// a page beyond the canvas limits.
[[nodiscard]] ParseResult ParseEscPos(std::string_view job, const ReceiptPaper& paper = {});

}  // namespace jobview
