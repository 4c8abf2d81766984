// The label service's own result codes and their texts.
#pragma once

#include <string>

#include "foundation/error_text.h"
#include "foundation/result_code.h"

namespace labelsvc {

inline constexpr ResultCode kBadJson = 200;
inline constexpr ResultCode kNoMemoryForFile = 201;
inline constexpr ResultCode kUnitAbsent = 202;
inline constexpr ResultCode kUnitIncorrect = 203;
inline constexpr ResultCode kTemplateAbsent = 204;
inline constexpr ResultCode kPrinterNameAbsent = 205;
inline constexpr ResultCode kBadOrientation = 206;
inline constexpr ResultCode kBadInverse = 207;
inline constexpr ResultCode kBadHumen = 208;
inline constexpr ResultCode kBadXml = 209;
inline constexpr ResultCode kWidthAbsent = 210;
inline constexpr ResultCode kHeightAbsent = 211;
inline constexpr ResultCode kBadPaperType = 212;
inline constexpr ResultCode kUnknownPrinterType = 213;
inline constexpr ResultCode kLabelsLibraryMissing = 214;
inline constexpr ResultCode kPicNotFound = 215;
inline constexpr ResultCode kTemplateNotFound = 216;
inline constexpr ResultCode kFontsIniMissing = 217;

/// The table 200-217 used by formatErrorText.
const ServiceErrorTable& ErrorTable();

/// The status text of a failed request: "Error: 0x%05lX <text>", at most 255 characters
/// (the request's value buffer).
[[nodiscard]] std::string ErrorText(ResultCode code);

}  // namespace labelsvc
