// Reading the LabelWriter command stream that the DYMO CUPS driver sends, for tests.
#pragma once

#include <algorithm>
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

/// The dots of the first label in `job`, one string per line in feed order, '1' for a dot:
/// ESC B sets the dot tab (bytes left blank before a line's data), ESC D the bytes of data
/// per line, SYN a line as bytes, ETB a run-length line (each byte: bit 7 the colour, low 7
/// bits the run length minus one), ESC f 1 n skips n blank lines. Lines the stream leaves
/// out at the end of the label's length are blank. Other ESC commands are skipped.
inline std::vector<std::string> LabelDots(const std::string& job) {
  std::vector<std::string> lines;
  size_t tab = 0, bytes = 0, length = 0, width = 0;
  auto byte = [&](size_t at) { return at < job.size() ? static_cast<unsigned char>(job[at]) : 0u; };
  for (size_t at = 0; at < job.size();) {
    const unsigned char c = byte(at);
    if (c == 0x1b) {
      const unsigned char command = byte(at + 1);
      if (command == 'B')
        tab = byte(at + 2), at += 3;
      else if (command == 'D')
        bytes = byte(at + 2), at += 3;
      else if (command == 'L')
        length = byte(at + 2) * 256 + byte(at + 3), at += 4;
      else if (command == 'f')
        lines.resize(lines.size() + byte(at + 3)), at += 4;
      else if (command == 'Q')
        at += 4;
      else if (command == 'E' || command == 'G')
        break;
      else
        at += command == 0x1b ? 1 : 2;
    } else if (c == 0x16 || c == 0x17) {
      std::string line(8 * tab, '0');
      ++at;
      if (c == 0x16) {
        for (size_t i = 0; i < bytes; ++i, ++at) {
          for (int bit = 7; bit >= 0; --bit) line += (byte(at) >> bit) & 1 ? '1' : '0';
        }
      } else {
        while (line.size() < 8 * (tab + bytes) && at < job.size()) {
          line.append((byte(at) & 0x7F) + 1u, byte(at) & 0x80 ? '1' : '0');
          ++at;
        }
      }
      lines.push_back(line);
    } else {
      ++at;
    }
    width = std::max(width, 8 * (tab + bytes));
  }
  if (lines.size() < length) lines.resize(length);
  for (std::string& line : lines) line.resize(width, '0');
  return lines;
}

/// The label's dots as the label is drawn (x rightwards, y downwards, one string per row)
/// from the lines of LabelDots, for a label of `width` x `height` dots. A landscape label is
/// fed turned: its x runs along the feed (the lines) and its top edge along the far end of
/// each line.
inline std::vector<std::string> LabelView(const std::vector<std::string>& lines, bool landscape,
                                          int width, int height) {
  std::vector<std::string> view(height, std::string(width, '0'));
  const int across = landscape ? height : width;  // dots of the page across the head
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t line = landscape ? x : y;
      const size_t dot = landscape ? across - 1 - y : x;
      if (line < lines.size() && dot < lines[line].size()) view[y][x] = lines[line][dot];
    }
  }
  return view;
}

/// `view` as a plain PBM file with a white margin (for zbarimg).
inline std::string PbmOf(const std::vector<std::string>& view, int margin = 40) {
  const int width = static_cast<int>(view.empty() ? 0 : view[0].size()) + 2 * margin;
  std::string pbm =
      "P1\n" + std::to_string(width) + " " + std::to_string(view.size() + 2 * margin) + "\n";
  const std::string blank(width, '0');
  for (int i = 0; i < margin; ++i) pbm += blank + "\n";
  for (const std::string& row : view) {
    pbm += std::string(margin, '0') + row + std::string(margin, '0') + "\n";
  }
  for (int i = 0; i < margin; ++i) pbm += blank + "\n";
  return pbm;
}
