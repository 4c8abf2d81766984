// The page PrintLabel sends to a queue that takes CUPS raster: exactly the label's dots, and
// barcodes on the dot grid at any resolution.
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "labelsvc/labels/print_job.h"

namespace {

struct RasterPage {
  cups_page_header2_t header{};
  std::vector<std::string> rows;  // '1' for a dot
};

// The first page of a CUPS raster stream as written by RenderPrintPage (version 3,
// uncompressed, little-endian, 1 bit a pixel).
RasterPage ReadFirstPage(const std::string& document) {
  RasterPage page;
  EXPECT_EQ(document.substr(0, 4), "3SaR");
  std::memcpy(&page.header, document.data() + 4, sizeof page.header);
  const size_t bytes = page.header.cupsBytesPerLine;
  for (size_t y = 0; y < page.header.cupsHeight; ++y) {
    std::string row;
    for (size_t x = 0; x < page.header.cupsWidth; ++x) {
      const auto byte =
          static_cast<unsigned char>(document[4 + sizeof page.header + y * bytes + x / 8]);
      row += (byte >> (7 - x % 8)) & 1 ? '1' : '0';
    }
    page.rows.push_back(row);
  }
  return page;
}

TEST(PrintPage, RasterIsTheLabelsDotsWithoutMargins) {
  // 30346, landscape: 1.875 x 0.5 inch, fed turned; a 0.1 inch square 0.1 inch in.
  labels::Label label({"30346", true, 2700, 720});
  const LabelsRectangleRecord fill{1, 1, {0, 0}};
  ASSERT_EQ(label.Add("RECTANGLE", "a", {144, 144, 144, 144}, 0, &fill), kLabelsOk);
  const labels::PrintPage page =
      labels::RenderPrintPage(label, 300, 2, labels::PageFormat::kCupsRaster);
  EXPECT_EQ(page.width_points, 36);
  EXPECT_EQ(page.height_points, 135);
  const RasterPage raster = ReadFirstPage(page.document);
  EXPECT_EQ(raster.header.cupsWidth, 150u);  // across the head: the label's 0.5 inch
  EXPECT_EQ(raster.header.cupsHeight, 563u);
  EXPECT_EQ(raster.header.HWResolution[0], 300u);
  EXPECT_EQ(raster.header.cupsBitsPerPixel, 1u);
  EXPECT_EQ(raster.header.cupsColorSpace, CUPS_CSPACE_K);
  EXPECT_EQ(raster.header.Margins[0] + raster.header.Margins[1], 0u);
  // Turned: label x runs down the page, label y leftwards from the right edge.
  EXPECT_EQ(raster.rows[29], std::string(150, '0'));
  EXPECT_EQ(raster.rows[30], std::string(90, '0') + std::string(30, '1') + std::string(30, '0'));
  EXPECT_EQ(raster.rows[59], raster.rows[30]);
  EXPECT_EQ(raster.rows[60], std::string(150, '0'));
  // One page per copy.
  const size_t page_bytes = sizeof(cups_page_header2_t) + 563 * 19;
  EXPECT_EQ(page.document.size(), 4 + 2 * page_bytes);
}

TEST(PrintPage, BarcodeBarsAreWholeDotsWithTheirRatioAtEveryResolution) {
  // Code 39 at the narrowest width, 14 twips: 0.7 dots at 72 dpi, 2.0 at 203, 2.9 at 300,
  // 5.8 at 600.
  const std::map<int, int> narrow_dots = {{72, 1}, {203, 2}, {300, 3}, {600, 6}};
  for (const auto& [dpi, narrow] : narrow_dots) {
    SCOPED_TRACE(dpi);
    labels::Label label({"custom", false, 4320, 1440});
    LabelsBarcodeRecord record{};
    std::strcpy(record.text, "AB12");
    record.type = 0;
    ASSERT_EQ(label.Add("BARCODE", "code", {101, 203, 100000, 720}, 0, &record), kLabelsOk);
    const RasterPage raster = ReadFirstPage(
        labels::RenderPrintPage(label, dpi, 1, labels::PageFormat::kCupsRaster).document);
    const std::string& row = raster.rows[raster.rows.size() / 2];
    const size_t first = row.find('1'), last = row.rfind('1');
    ASSERT_NE(first, std::string::npos);
    EXPECT_NEAR(static_cast<double>(first), 101.0 * dpi / 1440, 1);
    std::map<size_t, int> runs;  // run length -> how many
    for (size_t x = first; x <= last;) {
      size_t end = x;
      while (end <= last && row[end] == row[x]) ++end;
      ++runs[end - x];
      x = end;
    }
    // Narrow and wide elements only, the wide ones the same whole multiple of the narrow.
    ASSERT_EQ(runs.size(), 2u) << runs.size();
    EXPECT_EQ(runs.begin()->first, static_cast<size_t>(narrow));
    EXPECT_EQ(runs.rbegin()->first % narrow, 0u);
    EXPECT_GE(runs.rbegin()->first / narrow, 2u);
  }
}

}  // namespace
