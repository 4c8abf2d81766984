// Receipts written by three independent open-source ESC/POS encoders (jobview/testdata/
// encoders, made once by make_fixtures.js): every barcode reads back as the data the encoder
// was given, every text line comes back in its code page, the logo's dots are where the job
// puts them, and no command is left not understood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "jobview/job_reader.h"
#include "jobview/page_painter.h"
#include "tests/command_output.h"
#include "tests/test_paths.h"

namespace jobview {
namespace {

// The logo every fixture prints: a 4-dot frame around a checkerboard of 8-dot squares.
constexpr int kLogoWidth = 96, kLogoHeight = 48;
bool LogoBlack(int x, int y) {
  const bool frame = x < 4 || y < 4 || x >= kLogoWidth - 4 || y >= kLogoHeight - 4;
  return frame || ((x >> 3) + (y >> 3)) % 2 == 1;
}

// Top left corners of every place the logo appears dot for dot.
std::vector<std::pair<int, int>> FindLogos(const GreyImage& image) {
  std::vector<std::pair<int, int>> found;
  for (int top = 0; top + kLogoHeight <= image.height; ++top) {
    for (int left = 0; left + kLogoWidth <= image.width; ++left) {
      bool match = true;
      for (int y = 0; y < kLogoHeight && match; ++y)
        for (int x = 0; x < kLogoWidth && match; ++x)
          match = image.Black(left + x, top + y) == LogoBlack(x, y);
      if (match) found.emplace_back(left, top);
    }
  }
  return found;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EncoderFixturesTest, JobsOfOtherEncodersAreDrawnFaithfully) {
  for (const char* name : {"receipt_printer_encoder", "node_thermal_printer", "escpos_buffer"}) {
    SCOPED_TRACE(name);
    const std::string base = SourcePath(std::string("jobview/testdata/encoders/") + name);
    const std::string job = ReadFileOrEmpty(base + ".bin");
    const std::vector<std::string> expect = Lines(ReadFileOrEmpty(base + ".expect"));
    ASSERT_FALSE(job.empty());
    ASSERT_FALSE(expect.empty());

    JobLanguage language = JobLanguage::kEpl2;
    const ParseResult result = ReadJob(job, {}, &language);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(language, JobLanguage::kEscPos);
    for (const JobNote& note : result.page.unknown)
      ADD_FAILURE() << "not understood: " << note.text;

    std::vector<std::string> texts, codes;
    int logos = 0;
    for (const std::string& line : expect) {
      if (line.starts_with("TEXT:"))
        texts.push_back(line.substr(5));
      else if (line.starts_with("logos "))
        logos = std::stoi(line.substr(6));
      else
        codes.push_back(line);
    }
    for (const std::string& text : texts) {
      bool drawn = false;
      for (const DrawOp& op : result.page.ops)
        if (const auto* run = std::get_if<TextOp>(&op)) drawn |= run->utf8 == text;
      EXPECT_TRUE(drawn) << text;
    }

    const TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePagePng(result.page, dir.File("job.png"), &error)) << error;
    std::vector<std::string> read =
        Lines(CommandOutput("zbarimg -q '" + dir.File("job.png") + "' 2>/dev/null"));
    std::sort(read.begin(), read.end());
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(read, codes);

    // Centred on the 576-dot line, each logo whole (stripes neither overlap nor gap).
    const std::vector<std::pair<int, int>> found = FindLogos(PaintPage(result.page));
    ASSERT_EQ(found.size(), static_cast<std::size_t>(logos));
    for (const auto& [left, top] : found) EXPECT_EQ(left, (576 - kLogoWidth) / 2) << top;
  }
}

}  // namespace
}  // namespace jobview
