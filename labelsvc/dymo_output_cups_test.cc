// labelsvc over pipes printing DYMO templates through the private print server to a fake
// network printer whose queue uses the DYMO LabelWriter driver (printer-driver-dymo): the
// driver's raster arrives for a page of the chosen stock's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "labelsvc/labels/tests/labelwriter_stream.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"

namespace {
using namespace std::chrono_literals;

constexpr char kQueue[] = "DYMO_LabelWriter_450";
constexpr char kDriverModel[] = "dymo:0/cups/model/lw450.ppd";

bool RunTool(const std::vector<std::string>& args) {
  std::string command;
  for (const std::string& arg : args) command += "'" + arg + "' ";
  return std::system((command + ">/dev/null 2>&1").c_str()) == 0;
}

TEST(DymoOutputCupsTest, TemplatePrintsThroughTheDymoDriver) {
  if (access("/usr/lib/cups/filter/raster2dymolw", X_OK) != 0) {
    GTEST_SKIP() << "printer-driver-dymo is not installed";
  }
  PrivateCupsServer server;
  ASSERT_TRUE(server.ok());
  FakePrinter printer;
  const std::string host = server.socket_path();
  ASSERT_TRUE(RunTool({"lpadmin", "-h", host, "-p", kQueue, "-E", "-v", printer.uri(), "-m",
                       kDriverModel, "-o", "cupsSNMPSupplies=false"}));
  ASSERT_TRUE(RunTool({"cupsenable", "-h", host, kQueue}));
  ASSERT_TRUE(RunTool({"cupsaccept", "-h", host, kQueue}));

  TempDir dir;
  // 1.875 x 0.5 inch: stock 30346, landscape, fed turned (0.5 inch across the head).
  const std::string body =
      "<label unit=\"inch\" width=\"1.875\" height=\"0.5\">\r\n"
      "<text id=\"name\" x=\"0.05\" y=\"0.05\" font=\"DejaVu Sans Bold 8\"/>\r\n"
      "<text id=\"side\" x=\"1.8\" y=\"0.45\" font=\"DejaVu Sans 5\" orientation=\"270\"/>\r\n"
      "<barcode id=\"code\" code=\"Code128-B\" x=\"0.05\" y=\"0.2\" height=\"0.1\" "
      "narrow=\"0.01\" humen=\"N\"/>\r\n"
      "<line startX=\"0.05\" startY=\"0.18\" endX=\"1.7\" endY=\"0.18\" thickness=\"0.01\"/>\r\n"
      "<rect startX=\"0\" startY=\"0\" endX=\"1.875\" endY=\"0.5\"/>\r\n";
  WriteFileOrDie(dir.File("good.xml"), body + "</label>\r\n");
  WriteFileOrDie(dir.File("label.xml"),
                 body + "<text id=\"bad\" x=\"0\" y=\"0\" font=\"9\"/>\r\n</label>\r\n");
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir.path());
  ASSERT_NE(service, nullptr);

  // A numeric font without a Fonts.ini entry: 217, nothing printed.
  service->Write("{\"printerName\":\"" + std::string(kQueue) + "\",\"template\":\"" +
                 dir.File("label.xml") + "\",\"print\":\"1\"}\r\n");
  EXPECT_EQ(service->ReadLine(60s), "{\"status\":\"Error: 0x000D9 Fonts.ini not found\"}\r\n");

  service->Write("{\"printerName\":\"" + std::string(kQueue) + "\",\"template\":\"" +
                 dir.File("good.xml") +
                 "\",\"print\":\"2\",\"name\":\"name\",\"value\":\"Say \\\"cheese\\\"\","
                 "\"name\":\"code\",\"value\":\"DYMO-42\"}\r\n");
  EXPECT_EQ(service->ReadLine(60s), "{\"status\":\"success\"}\r\n");
  const std::string job = printer.WaitJob(90s);
  // Two copies of a label 1.875 inch long: 562 lines at the driver's 300 dpi.
  EXPECT_EQ(LabelLengths(job), (std::vector<int>{562, 562})) << job.size() << " bytes";
  EXPECT_TRUE(
      job.ends_with("\x1b"
                    "E"));
  // The barcode starts where the template puts it (0.05 inch in, 0.2 inch down) and scans.
  const std::vector<std::string> view = LabelView(LabelDots(job), true, 563, 150);
  const int bars_row = 60 + 15;  // halfway down the 0.1 inch bars
  EXPECT_EQ(view[bars_row].find('1', 5), 15u) << view[bars_row];
  WriteFileOrDie(dir.File("label.pbm"), PbmOf(view));
  if (std::system("command -v zbarimg >/dev/null") == 0) {
    EXPECT_EQ(std::system(
                  ("zbarimg -q --raw '" + dir.File("label.pbm") + "' | grep -qx DYMO-42").c_str()),
              0);
  }
  EXPECT_TRUE(printer.TakeJobs().empty());  // the failed label sent nothing
  service->CloseInput();
  EXPECT_EQ(service->WaitExit(10s), 0);
}

}  // namespace
