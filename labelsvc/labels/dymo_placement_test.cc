// Labels printed through the DYMO LabelWriter driver (Debian's printer-driver-dymo) on a
// private CUPS server: the raster the fake printer receives, turned back to the label's own
// orientation, holds every object where the template puts it, and its barcodes scan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/tests/label_fixtures.h"
#include "labelsvc/labels/tests/labelwriter_stream.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"

namespace {

constexpr const char* kQueue = "DYMO_LW";
constexpr int kDpi = 300;  // the LabelWriter 450's resolution
constexpr int kTwipsPerInch = 1440;

struct Stock {
  const char* name;
  int length;  // twips along the feed when the label is landscape
  int width;   // twips across the head
};

// A small, a mid-size and a 3.5 inch label.
constexpr Stock kStocks[] = {
    {"30346 1/2 in x 1-7/8 in", 2700, 720},
    {"11352 Return Address Int", 3060, 1440},
    {"30252 Address", 5040, 1581},
};

int Dots(int twips) {
  return static_cast<int>(std::lround(twips * static_cast<double>(kDpi) / kTwipsPerInch));
}

class DymoPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/lib/cups/filter/raster2dymolw", X_OK) != 0) {
      GTEST_SKIP() << "printer-driver-dymo is not installed";
    }
    ASSERT_TRUE(server_.ok());
    const std::string host = "-h '" + server_.socket_path() + "' ";
    ASSERT_TRUE(
        labels_test::RunCommand("lpadmin " + host + "-p " + kQueue + " -E -v " + printer_.uri() +
                                " -m dymo:0/cups/model/lw450.ppd -o cupsSNMPSupplies=false "
                                "2>&1; cupsenable " +
                                host + kQueue + "; cupsaccept " + host + kQueue + "; echo ok")
            .ends_with("ok\n"));
  }

  // Prints the current label and returns its dots as the label is drawn.
  std::vector<std::string> PrintAndRead(bool landscape, int label_width, int label_height) {
    EXPECT_EQ(PrintLabel(kQueue, 0, 1, 0), kLabelsOk);
    return LabelView(LabelDots(printer_.WaitJob(std::chrono::seconds(90))), landscape,
                     Dots(label_width), Dots(label_height));
  }

  PrivateCupsServer server_;
  FakePrinter printer_;
};

labels_test::Box DarkBox(const std::vector<std::string>& view) {
  labels_test::Box box;
  for (int y = 0; y < static_cast<int>(view.size()); ++y) {
    for (int x = 0; x < static_cast<int>(view[y].size()); ++x) {
      if (view[y][x] != '1') continue;
      if (box.empty() || y < box.top) box.top = y;
      if (box.empty() || x < box.left) box.left = x;
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST_F(DymoPlacementTest, ObjectsLandWhereTheTemplatePutsThemOnEveryStockAndOrientation) {
  for (const Stock& stock : kStocks) {
    for (const bool landscape : {true, false}) {
      const int width = landscape ? stock.length : stock.width;
      const int height = landscape ? stock.width : stock.length;
      SCOPED_TRACE(std::string(stock.name) + (landscape ? " landscape" : " portrait"));
      labels_test::StockFolder folder(stock.name, landscape ? "Landscape" : "Portrait", width,
                                      height);
      ASSERT_EQ(NewLabel(stock.name), kLabelsOk);
      // Two filled squares, 0.1 inch from the top-left corner and from the bottom-right one.
      const LabelsRectangleRecord fill{1, 1, {0, 0}};
      ASSERT_EQ(AddObject("RECTANGLE", "a", {144, 144, 144, 144}, 0, &fill), kLabelsOk);
      ASSERT_EQ(AddObject("RECTANGLE", "b", {width - 288, height - 288, 144, 144}, 0, &fill),
                kLabelsOk);
      const labels_test::Box box = DarkBox(PrintAndRead(landscape, width, height));
      EXPECT_NEAR(box.left, Dots(144), 1);
      EXPECT_NEAR(box.top, Dots(144), 1);
      EXPECT_NEAR(box.right + 1, Dots(width - 144), 1);
      EXPECT_NEAR(box.bottom + 1, Dots(height - 144), 1);
    }
  }
}

struct Symbology {
  uint32_t type;
  const char* data;
  const char* read;  // what zbarimg reads: the data, with the check digits the symbology adds
};

// Every linear symbology of the DYMO path, at the narrowest bar width (14 twips: 3 dots).
constexpr Symbology kSymbologies[] = {
    {0, "ABC-12", "ABC-12"},
    {1, "ABC12", "ABC12-"},
    {2, "DYMO-42", "DYMO-42"},
    {3, "ABC123", "ABC123"},
    {4, "Dymo-42", "Dymo-42"},
    {5, "123456", "123456"},
    {7, "01234567890", "012345678905"},
    {8, "0123456", "01234565"},
    {9, "1234567", "12345670"},
    {10, "123456789012", "1234567890128"},
    {11, "A12345B", "A12345B"},
};

TEST_F(DymoPlacementTest, EveryLinearBarcodeScansAtTheNarrowestWidthOnEveryStock) {
  if (labels_test::RunCommand("command -v zbarimg").empty()) GTEST_SKIP() << "no zbarimg";
  TempDir dir;
  for (const Stock& stock : kStocks) {
    labels_test::StockFolder folder(stock.name, "Landscape", stock.length, stock.width);
    for (const Symbology& s : kSymbologies) {
      SCOPED_TRACE(std::string(stock.name) + " type " + std::to_string(s.type));
      ASSERT_EQ(NewLabel(stock.name), kLabelsOk);
      LabelsBarcodeRecord record{};
      strncpy(record.text, s.data, sizeof record.text - 1);
      record.type = s.type;
      // 0.1 inch from the left edge, 0.08 inch high.
      ASSERT_EQ(AddObject("BARCODE", "code", {144, 216, 100000, 115}, 0, &record), kLabelsOk);
      const std::vector<std::string> view = PrintAndRead(true, stock.length, stock.width);
      const labels_test::Box box = DarkBox(view);
      EXPECT_NEAR(box.left, Dots(144), 1);
      EXPECT_NEAR(box.top, Dots(216), 1);
      // Bars and spaces are whole modules of 3 dots.
      const std::string& row = view[(box.top + box.bottom) / 2];
      for (int x = box.left; x <= box.right;) {
        int end = x;
        while (end <= box.right && row[end] == row[x]) ++end;
        EXPECT_EQ((end - x) % 3, 0) << "run at " << x;
        x = end;
      }
      const std::string pbm = dir.File("code.pbm");
      WriteFileOrDie(pbm, PbmOf(view));
      // UPC-A and UPC-E enabled as themselves (zbarimg otherwise reports them as EAN-13).
      EXPECT_EQ(
          labels_test::RunCommand("zbarimg -q --raw -Supca.enable -Supce.enable '" + pbm + "'"),
          std::string(s.read) + "\n");
    }
  }
}

}  // namespace
