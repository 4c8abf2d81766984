// PrintLabel through a private CUPS server to a fake network printer whose queue uses the
// DYMO LabelWriter driver (Debian's printer-driver-dymo): the driver's raster arrives for a
// page of the label stock's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/tests/label_fixtures.h"
#include "labelsvc/labels/tests/labelwriter_stream.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"

namespace {

constexpr const char* kDriverModel = "dymo:0/cups/model/lw450.ppd";

TEST(PrintLabelTest, TheDymoDriverGetsAPageOfTheStocksSize) {
  if (access("/usr/lib/cups/filter/raster2dymolw", X_OK) != 0) {
    GTEST_SKIP() << "printer-driver-dymo is not installed";
  }
  PrivateCupsServer server;
  ASSERT_TRUE(server.ok());
  FakePrinter printer;
  ASSERT_TRUE(labels_test::RunCommand("lpadmin -h '" + server.socket_path() +
                                      "' -p DYMO_LW -E -v " + printer.uri() + " -m " +
                                      kDriverModel +
                                      " -o cupsSNMPSupplies=false 2>&1; "
                                      "cupsenable -h '" +
                                      server.socket_path() +
                                      "' DYMO_LW; "
                                      "cupsaccept -h '" +
                                      server.socket_path() + "' DYMO_LW; echo ok")
                  .ends_with("ok\n"));

  labels_test::StockFolder folder("30346 1/2 in x 1-7/8 in", "Landscape", 2700, 720);
  ASSERT_EQ(NewLabel("30346 1/2 in x 1-7/8 in"), kLabelsOk);
  ASSERT_EQ(labels_test::AddText("t", {100, 100, 100000, 100000}, 0, "Hello DYMO"), kLabelsOk);
  const LabelsLineRecord line{2500, 0, 2, 0};
  ASSERT_EQ(AddObject("LINE", "LINE", {100, 600, 2500, 1}, 0, &line), kLabelsOk);
  ASSERT_EQ(PrintLabel("DYMO_LW", 0, 2, 0), kLabelsOk);

  const std::string job = printer.WaitJob(std::chrono::seconds(90));
  ASSERT_FALSE(job.empty());
  // The landscape label is fed turned: 0.5 inch across the head and 1.875 inch (562 lines
  // at the driver's 300 dpi) long; one label per copy.
  EXPECT_EQ(LabelLengths(job), (std::vector<int>{562, 562})) << job.size() << " bytes";
  EXPECT_TRUE(
      job.ends_with("\x1b"
                    "E"))
      << job.size() << " bytes";
  EXPECT_GT(job.size(), 2000u);  // raster lines, not an empty page
}

}  // namespace
