// EPL2 command texts of a label job and of the media commands. Numbers are unsigned
// printer units (dots); %.*s takes a length and a text.
#pragma once

#include <cstddef>
#include <string_view>

namespace epl2 {
// Clear the image buffer, 8-bit Latin-1 character set, reference point 0,0, label width,
// no reverse, speed 2, density 7, print from the bottom, no form feed, no options,
// 100 % feed adjust, and the label length as a white line of that height.
inline constexpr char kHeader[] =
    "N\r\nI8,A,001\r\nR0,0\r\nq%lu\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,%lu\r\n";
// x, y, rotation, font, horizontal and vertical multiplier, N or R, data.
inline constexpr char kText[] = "A%lu,%lu,%c,%.*s,%lu,%lu,%c,\"%.*s\"\r\n";
// x, y, rotation, selector, narrow, wide, height, human-readable N or B, data.
inline constexpr char kLinearBarcode[] = "B%lu,%lu,%c,%.*s,%lu,%lu,%lu,%c,\"%.*s\"\r\n";
// x, y, selector; then each option followed by a comma; then the quoted data.
inline constexpr char k2DBarcodeStart[] = "b%lu,%lu,%.*s,";
inline constexpr char k2DBarcodeOption[] = "%.*s,";
inline constexpr char k2DBarcodeData[] = "\"%.*s\"\r\n";
// Box: startX, startY, thickness, endX, endY.
inline constexpr char kBox[] = "X%lu,%lu,%lu,%lu,%lu\r\n";
// Line: startX, startY, thickness, endX, endY.
inline constexpr char kLine[] = "LS%lu,%lu,%lu,%lu,%lu\r\n";
// Graphic: x, y, then bytes per row, rows, the raw rows and CR LF.
inline constexpr char kGraphicStart[] = "GW%lu,%lu,";
inline constexpr char kGraphicSize[] = "%lu,%lu,";
inline constexpr std::string_view kGraphicEnd = "\r\n";
inline constexpr char kPrint[] = "P%lu\r\n";

// Media: continuous, gap-sensing labels, black line of the given thickness.
inline constexpr std::string_view kMediaContinuous = "Q0,0\r\n";
inline constexpr std::string_view kMediaLabel = "Q0,1\r\n";
inline constexpr char kMediaBlackLine[] = "Q0,B%lu\r\n";
// Media sensor calibration.
inline constexpr std::string_view kCalibrate = "xa\r\n";

/// Largest job text; a job that would grow past it is refused, never cut.
inline constexpr std::size_t kJobCapacity = 256 * 1024;
/// Longest text one formatted command may produce.
inline constexpr std::size_t kMaxFormattedLine = 1024;
}  // namespace epl2
