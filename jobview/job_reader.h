// A printer job of either language to a page: detection and the choice of parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "jobview/draw_ops.h"

namespace jobview {

enum class JobLanguage { kEscPos, kEpl2 };

/// EPL2 when the first line (after blank lines) is an EPL2 command with nothing but
/// printable text in it; ESC/POS otherwise, plain text included.
[[nodiscard]] JobLanguage DetectLanguage(std::string_view job);

struct ReadOptions {
  std::optional<JobLanguage> language;  // detected when empty
  int dpi = 203;
  int width_mm = 0;  // 0: 80 mm receipts, 102 mm labels
};

/// Parses `job` in its language (stored in `*language` when not null). Unless the language
/// is given, a DYMO LabelWriter stream (as the label service's DYMO output reaches a
/// printer) is refused as neither language.
[[nodiscard]] ParseResult ReadJob(std::string_view job, const ReadOptions& options,
                                  JobLanguage* language = nullptr);

/// The notes and unknown commands of a page, one "0x<offset> <text>" line each, unknown
/// ones marked "not understood:".
[[nodiscard]] std::string SideList(const Page& page);

/// Reads the job file at `job_path` and writes its picture to `png_path`; false with a
/// message ("<job>: offset 0x...: ...") in `error`.
[[nodiscard]] bool RenderJobFile(const std::string& job_path, const std::string& png_path,
                                 const ReadOptions& options, std::string* side_list,
                                 std::string* error);

}  // namespace jobview
