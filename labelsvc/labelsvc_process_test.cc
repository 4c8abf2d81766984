// The real program over pipes: line joining, overlong lines, the trace file and the exit,
// and the print server's error when there is none.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/ini_profile.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/windows_target.h"

namespace {
constexpr char kSuccessReply[] = "{\"status\":\"success\"}\r\n";
constexpr char kBadJsonReply[] = "{\"status\":\"Error: 0x000C8 Bad JSON format\"}\r\n";

class LabelProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No print server is reachable: the service must not need one for these requests.
    service_ = ServiceProcess::Start(BinPath("labelsvc"), dir_.path(),
                                     {{"CUPS_SERVER", dir_.File("no-cups.sock")}});
    ASSERT_NE(service_, nullptr);
  }

  TempDir dir_;
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(LabelProcessTest, RequestSplitAcrossWritesIsAnsweredOnce) {
  service_->Write("{\"action\":");
  EXPECT_EQ(service_->ReadUntilQuiet(), "");
  service_->Write("\"fly\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), kSuccessReply);
  service_->Write("\r\n");
  EXPECT_EQ(service_->ReadLine(), kSuccessReply);
  service_->Write("{\"template\":\"missing.xml\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), "{\"status\":\"Error: 0x000D8 Template not found\"}\r\n");
  EXPECT_EQ(service_->ReadUntilQuiet(), "");
}

TEST_F(LabelProcessTest, OverlongLineIsRefusedOnceAndItsTailIgnored) {
  // The tail of the line holds a request that must not run.
  std::string line =
      "{\"action\":\"" + std::string(819200, 'x') + "\"}{\"template\":\"missing.xml\"}\r\n";
  service_->Write(line);
  EXPECT_EQ(service_->ReadLine(std::chrono::seconds(30)), kBadJsonReply);
  service_->Write("{\"action\":\"fly\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), kSuccessReply);
  EXPECT_EQ(service_->ReadUntilQuiet(), "");
}

TEST_F(LabelProcessTest, TraceFileAndExit) {
  service_->Write("{\"action\":\"fly\"}\r\n");
  EXPECT_EQ(service_->ReadLine(), kSuccessReply);
  service_->Write("{\"action\":\"unfinished");
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(), 0);
  EXPECT_EQ(service_->ReadUntilQuiet(), "");  // the unfinished line is not answered
  const std::string trace = dir_.File("111.log");
  EXPECT_EQ(GetProfileString(trace, "0", "0", "?"), "{\"action\":\"fly\"}\\r\\n");
  EXPECT_EQ(GetProfileString(trace, "0", "1", "?"), "{\"action\":\"unfinished");
}
TEST_F(LabelProcessTest, FrontEndThatStoppedReadingDoesNotEndTheService) {
  service_->CloseOutput();
  service_->Write("{\"action\":\"fly\"}\r\n");  // its reply cannot be written
  // The line is traced before it is answered: once it is there, the reply write follows.
  const std::string trace = dir_.File("111.log");
  for (int i = 0; i < 1000 && GetProfileString(trace, "0", "0", "") == ""; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  service_->Write("{\"action\":\"later\"}\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(), 0);
  EXPECT_EQ(GetProfileString(trace, "0", "0", "?"), "{\"action\":\"later\"}\\r\\n");
}

TEST_F(LabelProcessTest, PrinterRequestsWithoutAPrintServerGiveTheConnectionError) {
  if (TestingWindowsPrograms()) GTEST_SKIP() << "the error comes from the Linux spooler";
  // The print server's client library is loaded by the first request that needs it; that
  // request fails as every later one does.
  for (const char* request :
       {"{\"action\":\"getPrinters\"}\r\n", "{\"action\":\"getPrinters\"}\r\n",
        "{\"printerName\":\"Zebra\",\"action\":\"getStatus\"}\r\n"}) {
    service_->Write(request);
    EXPECT_EQ(service_->ReadLine(), "{\"status\":\"Error: 0x1006F Connection refused\"}\r\n")
        << request;
  }
}
}  // namespace
