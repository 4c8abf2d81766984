// Reading the LabelWriter command stream that the DYMO CUPS driver sends, for tests.
#pragma once

#include <string>
#include <vector>

/// The length in lines of each label in `job`: the stream starts each label with ESC L and
/// its length (two bytes, high first) and ends it with ESC E; the lines between are raster.
inline std::vector<int> LabelLengths(const std::string& job) {
  std::vector<int> lengths;
  for (size_t at = job.find("\x1bL"); at != std::string::npos && at + 3 < job.size();
       at = job.find("\x1bL", at + 4)) {
    lengths.push_back(static_cast<unsigned char>(job[at + 2]) * 256 +
                      static_cast<unsigned char>(job[at + 3]));
  }
  return lengths;
}
