// Pictures of label templates (BMP or PNG) turned into EPL2 graphic (GW) data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/grey_picture.h"
#include "foundation/result_code.h"
#include "labelsvc/epl2_job.h"

/// A checked view of a bottom-up 1-bit BMP held in memory.
struct MonoBitmap {
  std::uint32_t width = 0;   // pixels
  std::uint32_t height = 0;  // pixels
  std::string_view pixels;   // the pixel rows as stored: bottom row first, each `stride` bytes
  std::uint32_t stride = 0;  // ((width + 31) / 32) * 4

  /// Bytes of one printed row: (width + 7) / 8.
  [[nodiscard]] std::uint32_t row_bytes() const { return (width + 7) / 8; }
  /// Printed row `i` (0 = top), its first row_bytes() bytes, bits as stored.
  [[nodiscard]] std::string_view TopRow(std::uint32_t i) const {
    return pixels.substr(static_cast<std::size_t>(height - 1 - i) * stride, row_bytes());
  }
};

/// Checks `file` as a BMP with a BITMAPINFOHEADER, 1 bit per pixel, no compression,
/// positive width and height (bottom-up rows), and pixel rows that lie inside the file.
/// Anything else is 0x10000 + EINVAL: it would print as a wrong picture, or read past the
/// file. `file` must outlive `bitmap`.
[[nodiscard]] ResultCode ParseMonoBitmap(std::string_view file, MonoBitmap* bitmap);

/// Appends "<bytes per row>,<rows>,", the rows top first, and CR LF.
void AppendGraphicData(const MonoBitmap& bitmap, Epl2Job* job);

/// Appends the graphic data of a decoded picture: its dots (halftone.h) with 1 bits where
/// no dot prints, padding bits too.
void AppendGraphicData(const GreyPicture& picture, Epl2Job* job);

/// LoadPicture: reads the picture at `path` (215 when there is no such file, other read
/// failures as they are, 0x10000 + EINVAL when it is neither a BMP nor a PNG that
/// DecodePicture reads). With `job`, appends its graphic data, a bottom-up 1-bit BMP's rows
/// as stored; with `width` / `height`, reports its size in pixels.
[[nodiscard]] ResultCode LoadPicture(const std::string& path, Epl2Job* job,
                                     std::uint32_t* width = nullptr,
                                     std::uint32_t* height = nullptr);
