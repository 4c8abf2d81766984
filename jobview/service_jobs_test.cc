// A second witness for the services: the receipt and label services print through a
// private print server, each job is drawn, and zbarimg reads every barcode back as the data
// that was sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "jobview/job_reader.h"
#include "jobview/page_painter.h"
#include "tests/command_output.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"

namespace {

// zbarimg's lines for the picture of `job` ("TYPE:data\n" each).
std::string ReadBack(const std::string& job, const TempDir& dir, jobview::JobLanguage language) {
  // The chain from printed bytes to scanner: parse, write a PNG, run zbarimg on it. The checks
  // here do not stop the test, so the caller still compares whatever zbarimg printed. Each call
  // overwrites the same job.png in the caller's directory.
  jobview::ReadOptions options;
  options.language = language;
  const jobview::ParseResult result = jobview::ReadJob(job, options);
  EXPECT_TRUE(result.ok) << result.error.message;
  // A command the parser does not know fails the test even when the barcode itself reads back
  // correctly.
  EXPECT_EQ(jobview::SideList(result.page).find("not understood"), std::string::npos)
      << jobview::SideList(result.page);
  const std::string png = dir.File("job.png");
  std::string error;
  EXPECT_TRUE(jobview::WritePagePng(result.page, png, &error)) << error;
  // Without the two enable switches zbarimg reports UPC-A and UPC-E symbols as EAN-13, and the
  // expected lines would not match.
  return CommandOutput("zbarimg -q -Supca.enable -Supce.enable '" + png + "' 2>/dev/null");
}

// The print server and both fake printers are static and serve all tests of the suite, while the
// temporary directory is new for each test. A job left unread by one test would therefore still be
// waiting at the shared printer in the next.
class ServiceJobsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The printers must exist before the queues are added, because each queue takes its device
    // address from its printer's uri().
    server_ = std::make_unique<PrivateCupsServer>();
    receipt_ = std::make_unique<FakePrinter>();
    label_ = std::make_unique<FakePrinter>();
    ASSERT_TRUE(server_->ok());
    QueueOptions receipt;
    receipt.device_uri = receipt_->uri();
    receipt.make_model = "EPSON TM-T20II Receipt";
    receipt.resolution_dpi = 203;
    receipt.paper_width_mm = 80;
    receipt.paper_length_mm = 200;
    ASSERT_TRUE(server_->AddQueue("Receipt", receipt));
    QueueOptions label;
    label.device_uri = label_->uri();
    // This queue names its printer in the description alone; the receipt queue gives make and
    // model, resolution and paper size instead.
    label.description = "Zebra GK420d";
    ASSERT_TRUE(server_->AddQueue("Zebra", label));
  }
  static void TearDownTestSuite() {
    // The server goes first, while the printers its queues point to still exist.
    server_.reset();
    receipt_.reset();
    label_.reset();
  }

  inline static std::unique_ptr<PrivateCupsServer> server_;
  inline static std::unique_ptr<FakePrinter> receipt_;
  inline static std::unique_ptr<FakePrinter> label_;
  TempDir dir_;
};

// The value is what the request carries and the read line what the scanner must say; the two
// differ where a check digit is added. For UPC-A 01234567890 the sum is 3 x 20 + 25 = 85, so 5 is
// appended.
struct Case {
  const char* symbology;
  const char* value;
  const char* read;  // zbarimg's line
};

TEST_F(ServiceJobsTest, ReceiptBarcodesReadBackAsTheirData) {
  // UPC-E takes its check digit from the expanded number: 0123456 stands for 01234500006, whose
  // sum is 3 x 12 + 9 = 45, which gives 5.
  const Case cases[] = {
      {"UPCA", "01234567890", "UPC-A:012345678905"},
      {"UPCE", "0123456", "UPC-E:01234565"},
      {"EAN13", "590123412345", "EAN-13:5901234123457"},
      {"JAN8", "1234567", "EAN-8:12345670"},
      {"Code39", "ABC-123", "CODE-39:ABC-123"},
      {"ITF", "12345678", "I2/5:12345678"},
      {"Codabar", "A40156B", "Codabar:A40156B"},
      {"Code93", "CODE93", "CODE-93:CODE93"},
      {"Code128", "AB ab 12345", "CODE-128:AB ab 12345"},
      {"QRCode", "https://example.com/r/1", "QR-Code:https://example.com/r/1"},
  };
  // One service process answers all cases in turn, so this also shows that a finished request
  // leaves it ready for the next.
  auto service = ServiceProcess::Start(BinPath("periphsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbology);
    service->Write(std::string("{\"action\":\"receiptPrint\",\"devices\":\"Receipt\",\"data\":[") +
                   "{\"type\":\"barCode\",\"width\":3,\"height\":80,\"textPosition\":\"below\"," +
                   "\"symbology\":\"" + c.symbology + "\",\"value\":\"" + c.value +
                   "\"}],\"mid\":\"b\"}\r\n");
    // The reply is checked before the job is fetched, so a refused request ends the test here with
    // its status line instead of waiting for a job at the printer.
    ASSERT_EQ(service->ReadLine(std::chrono::seconds(60)),
              "{\"status\":\"success\",\"mid\":\"b\"}\r\n");
    EXPECT_EQ(ReadBack(receipt_->WaitJob(), dir_, jobview::JobLanguage::kEscPos),
              std::string(c.read) + "\n");
  }
}

TEST_F(ServiceJobsTest, LabelBarcodesReadBackAsTheirData) {
  // The Code128 variants differ only in how the data is encoded, so all of them read back as
  // CODE-128. The DataBar line gains the prefix 01 and a check digit: 0950110153000 sums to 3 x 11
  // + 14 = 47, which gives 3.
  const Case cases[] = {
      {"Code39", "ABC-123", "CODE-39:ABC-123"},
      {"Code93", "CODE93", "CODE-93:CODE93"},
      {"Code128-ABC", "Label-42", "CODE-128:Label-42"},
      {"Code128-A", "ABC123", "CODE-128:ABC123"},
      {"Code128-B", "abc123", "CODE-128:abc123"},
      {"Code128-C", "12345678", "CODE-128:12345678"},
      {"Codabar", "A40156B", "Codabar:A40156B"},
      {"EAN8", "1234567", "EAN-8:12345670"},
      {"EAN13", "590123412345", "EAN-13:5901234123457"},
      {"Interleaved25", "12345678", "I2/5:12345678"},
      {"UPCA", "01234567890", "UPC-A:012345678905"},
      {"UPCE", "0123456", "UPC-E:01234565"},
      {"RSS14-B", "0950110153000", "DataBar:0109501101530003"},
      {"2DQR", "https://example.com/l/2", "QR-Code:https://example.com/l/2"},
  };
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbology);
    // The request carries only the path of the template, and every case reuses the same file name.
    // The file must be complete before the request is written. The barcode data travels in the id
    // attribute.
    WriteFileOrDie(
        dir_.File("label.xml"),
        std::string("<label unit=\"dot\" width=\"812\" height=\"400\">\r\n<barcode id=\"") +
            c.value + "\" code=\"" + c.symbology +
            "\" x=\"40\" y=\"40\" height=\"120\" humen=\"Y\"/>\r\n</label>\r\n");
    service->Write("{\"printerName\":\"Zebra\",\"template\":\"" + dir_.File("label.xml") +
                   "\",\"print\":\"1\"}\r\n");
    ASSERT_EQ(service->ReadLine(std::chrono::seconds(60)), "{\"status\":\"success\"}\r\n");
    // The label printer gets EPL2, so the same read-back runs through the other parser.
    EXPECT_EQ(ReadBack(label_->WaitJob(), dir_, jobview::JobLanguage::kEpl2),
              std::string(c.read) + "\n");
  }
}

}  // namespace
