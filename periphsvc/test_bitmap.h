// 1-bit BMP files built in memory for the receipt tests.
#pragma once

#include <string>
#include <vector>

/// A 1-bit BMP, bottom-up unless height < 0; `rows` top to bottom, one character per dot
/// with '1' = black (stored as 0 in the file, palette entry 0).
std::string MakeBmp(int width, int height, const std::vector<std::string>& rows);
