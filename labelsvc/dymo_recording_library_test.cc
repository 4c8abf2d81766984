// labelsvc.exe under wine with a stand-in Labels.dll written to the label SDK's interface
// (tests/recording_labels_windows.cc, built beside a copy of the program in
// <Windows bin>/recording-labels): the library is handed memory device contexts to draw
// into, and the sizes measured from what it drew place the turned and inverse objects.
// Windows programs only; the Linux library is measured in dymo_tests.
#include <gtest/gtest.h>

#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/windows_target.h"

namespace {
using namespace std::chrono_literals;

TEST(DymoRecordingLibraryTest, DrawsIntoMemoryContextsAndPlacesByTheMeasuredSize) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "a Windows library; run under wine";
  PrivateCupsServer server;
  ASSERT_TRUE(server.ok());
  FakePrinter printer;
  QueueOptions queue;
  queue.device_uri = printer.uri();
  ASSERT_TRUE(server.AddQueue("DYMO_Recorder", queue));

  TempDir dir;
  WriteFileOrDie(
      dir.File("label.xml"),
      "<label unit=\"inch\" width=\"1.875\" height=\"0.5\">\r\n"
      "<text id=\"name\" x=\"0.05\" y=\"0.05\" font=\"DejaVu Sans 8\" inverse=\"R\"/>\r\n"
      "<text id=\"side\" x=\"0.5\" y=\"0.4\" font=\"DejaVu Sans 8\" orientation=\"90\"/>\r\n"
      "<barcode id=\"code\" code=\"Code128-B\" x=\"1\" y=\"0.1\" height=\"0.1\" "
      "narrow=\"0.01\" humen=\"N\" orientation=\"90\"/>\r\n"
      "</label>\r\n");
  const std::string program = WindowsProgramPath("recording-labels/labelsvc");
  auto service = ServiceProcess::Start(program, dir.path(),
                                       {{"LABELS_RECORDER_LOG", "Z:" + dir.File("calls.log")}});
  ASSERT_NE(service, nullptr);
  service->Write("{\"printerName\":\"DYMO_Recorder\",\"template\":\"" + dir.File("label.xml") +
                 "\",\"print\":\"2\",\"name\":\"name\",\"value\":\"Ann\",\"name\":\"side\","
                 "\"value\":\"Up\",\"name\":\"code\",\"value\":\"42\"}\r\n");
  EXPECT_EQ(service->ReadLine(60s), "{\"status\":\"success\"}\r\n");
  service->CloseInput();
  EXPECT_EQ(service->WaitExit(10s), 0);

  // The library draws 5 twips per pixel: its temporary text changes 54 x 16 pixels
  // (270 x 80 twips), its temporary barcode 14 x 56 (70 x 280 twips). Each measurement
  // draws into two black 2000 x 2000 memory bitmaps.
  const std::string drawn = "DrawLabel memory context, bitmap 2000 x 2000, black\n";
  EXPECT_EQ(
      ReadFileOrEmpty(dir.File("calls.log")),
      "SetShadow 0\n"
      "NewLabel 30346 1/2 in x 1-7/8 in\n" +
          drawn + "AddObject TEXT Temp123 {0, 0, 100000, 100000} 0 \"Ann\" FF0000/10000000\n" +
          drawn +
          "FindObject Temp123 = 1\n"
          "DeleteLabelObject 1\n"
          "AddObject TEXT name {72, 72, 270, 80} 0 \"Ann\" FFFFFF/00000000\n" +
          drawn + "AddObject TEXT Temp123 {0, 0, 100000, 100000} 90 \"Up\" FF0000/10000000\n" +
          drawn +
          "FindObject Temp123 = 3\n"
          "DeleteLabelObject 3\n"
          "AddObject TEXT side {720, 496, 270, 80} 90 \"Up\" 000000/10000000\n" +
          drawn + "AddObject BARCODE Temp123 {0, 0, 354, 100000} 270 \"42\"\n" + drawn +
          "FindObject Temp123 = 5\n"
          "DeleteLabelObject 5\n"
          "AddObject BARCODE BARCODE {1370, 144, 70, 280} 270 \"42\"\n"
          "PrintLabel DYMO_Recorder 0 2 0\n");
  EXPECT_TRUE(printer.TakeJobs().empty());  // the library prints, not the program
}

}  // namespace
