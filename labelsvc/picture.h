// Pictures of label templates (BMP or PNG) turned into EPL2 graphic (GW) data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"
#include "foundation/result_code.h"
#include "labelsvc/epl2_job.h"

/// Reads `file` as a BMP (bmp_layout.h) of 1 bit per pixel with its rows bottom-up: the
/// rows EPL2 takes as stored. Anything else is os_error::kInvalidArgument: it would print as a
/// wrong picture, or read past the file. `file` must outlive `bitmap`.
[[nodiscard]] ResultCode ParseMonoBitmap(std::string_view file, BmpLayout* bitmap);

/// Appends "<bytes per row>,<rows>,", the rows top first as stored (padding bits of the last
/// byte included), and CR LF.
void AppendGraphicData(const BmpLayout& bitmap, Epl2Job* job);

/// Appends the graphic data of a decoded picture: its dots (halftone.h) with 1 bits where
/// no dot prints, padding bits too.
void AppendGraphicData(const GreyPicture& picture, Epl2Job* job);

/// LoadPicture: reads the picture at `path` (215 when there is no such file, other read
/// failures as they are, os_error::kInvalidArgument when it is neither a BMP nor a PNG that
/// DecodePicture reads). With `job`, appends its graphic data, a bottom-up 1-bit BMP's rows
/// as stored; with `width` / `height`, reports its size in pixels.
[[nodiscard]] ResultCode LoadPicture(const std::string& path, Epl2Job* job,
                                     std::uint32_t* width = nullptr,
                                     std::uint32_t* height = nullptr);
