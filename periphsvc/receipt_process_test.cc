// The real program over pipes printing to a private CUPS server: the exact bytes that reach
// a fake network printer, and printer states as CUPS reports them.
#include <gtest/gtest.h>

#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"

namespace {

using namespace std::string_literals;

class ReceiptProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.ok());
    QueueOptions options;
    options.device_uri = printer_.uri();
    options.make_model = "EPSON TM-T20 Receipt";
    options.resolution_dpi = 180;
    options.paper_width_mm = 80;
    options.paper_length_mm = 200;
    ASSERT_TRUE(cups_.AddQueue("Kitchen", options));
    ASSERT_EQ(system(("mkdir -p " + work_.path() + "/Profiles && cp " +
                      SourcePath("periphsvc/Profiles") + "/*.dat " + work_.path() + "/Profiles/")
                         .c_str()),
              0);
    service_ = ServiceProcess::Start(BinPath("periphsvc"), work_.path());
  }

  std::string Ask(const std::string& request) {
    service_->Write(request + "\r\n");
    return service_->ReadLine(std::chrono::seconds(60));
  }

  // Prints one receipt of `elements` and returns the job's bytes after the init bytes.
  std::string Print(const std::string& elements, const std::string& flags = "") {
    EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Kitchen\",\"data\":[" + elements +
                  "]" + flags + ",\"mid\":\"p\"}"),
              "{\"status\":\"success\",\"mid\":\"p\"}\r\n");
    std::string job = printer_.WaitJob();
    EXPECT_EQ(job.substr(0, 2), "\x1B\x40");  // EpsonPrn's init bytes come first
    return job.size() >= 2 ? job.substr(2) : job;
  }

  PrivateCupsServer cups_;
  FakePrinter printer_;
  TempDir work_;
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(ReceiptProcessTest, ElementBytesReachThePrinter) {
  EXPECT_EQ(Print("{\"type\":\"text\",\"text\":\"Hello\",\"bold\":true,\"align\":\"center\"},"
                  "{\"type\":\"text\",\"text\":\"Grüße €\"},{\"type\":\"blank\"}",
                  ",\"cut\":true,\"drawer\":true"),
            "\x1B\x21\x08\x1B\x61\x01Hello\x1B\x21\x00\x0D\x0A"
            "\x1B\x21\x00\x1B\x61\x00\x47\x72\x1B\x74\x00\x81\xE1\x65 \x1B\x74\x34\x80"
            "\x1B\x21\x00\x0D\x0A\x0D\x0A"
            "\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x1D\x56\x31\x1B\x70\x30\x25\xFF"s);
  EXPECT_EQ(Print("{\"type\":\"barCode\",\"width\":2,\"height\":90,\"align\":\"center\","
                  "\"textPosition\":\"below\",\"symbology\":\"UPCA\",\"value\":\"123456789012\"},"
                  "{\"type\":\"barCode\",\"symbology\":\"QRCode\",\"width\":4,\"value\":\"ABC\"}"),
            "\x1B\x61\x01\x1D\x77\x02\x1D\x68\x5A\x1D\x66\x30\x1D\x48\x02\x1D\x6B\x41\x0C"
            "123456789012\x1B\x4A\x01\x0D\x0A"
            "\x1B\x61\x00\x1D\x28\x6B\x03\x00\x31\x43\x04\x1D\x28\x6B\x03\x00\x31\x41\x34"
            "\x1D\x28\x6B\x06\x00\x31\x50\x30" "ABC\x1D\x28\x6B\x03\x00\x31\x51\x30\x1B\x4A\x00"
            "\x0D\x0A"s);
}

TEST_F(ReceiptProcessTest, PrinterStates) {
  const std::string ready =
      "{\"status\":\"success\",\"state\":\"ready\",\"mid\":\"s\"}\r\n";
  EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"), ready);
  ASSERT_TRUE(cups_.Disable("Kitchen"));
  EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"),
            "{\"status\":\"success\",\"state\":\"paused\",\"mid\":\"s\"}\r\n");
  ASSERT_TRUE(cups_.Enable("Kitchen"));
  ASSERT_TRUE(cups_.SetStateReasons("Kitchen", "offline-report"));
  EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"),
            "{\"status\":\"success\",\"state\":\"offline\",\"mid\":\"s\"}\r\n");
}

}  // namespace
