// The CUPS spooler against a private cupsd whose queues deliver to fake network printers.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_text.h"
#include "foundation/printer_status.h"
#include "foundation/spooler.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/result_code_assert.h"

namespace {

std::string ErrorText(ResultCode code) { return formatErrorText(code, ServiceErrorTable{}); }

// The expression is evaluated once into rc_, so a call with side effects runs a single time. The
// do-while makes the macro one statement, and a failure lets the test go on.
#define EXPECT_OK(expr)              \
  do {                               \
    ResultCode rc_ = (expr);         \
    EXPECT_RESULT_EQ(rc_, kSuccess); \
  } while (0)

// Appending one char at a time keeps the zero byte, which would end a C string. The result has 256
// bytes, 0x00 to 0xFF.
std::string EveryByteValue() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  // A fatal failure in here leaves this helper but not the calling test, which then goes on
  // without the queue.
  void AddRawQueue(const std::string& name, const std::string& uri) {
    QueueOptions options;
    options.device_uri = uri;
    ASSERT_TRUE(server_.AddQueue(name, options));
  }

  // Returns null after a failed open, with the failure recorded, so callers assert on the pointer
  // before using it.
  std::unique_ptr<Printer> Open(const std::string& name) {
    std::unique_ptr<Printer> printer;
    EXPECT_OK(spooler_->OpenPrinter(name, &printer));
    return printer;
  }

  // Declared first, so the server is constructed before the spooler and destroyed after it.
  PrivateCupsServer server_;
  FakePrinter device_;
  std::unique_ptr<Spooler> spooler_ = CreateCupsSpooler();
};

TEST_F(CupsSpoolerTest, RawJobOfEveryByteValueArrivesUnchanged) {
  AddRawQueue("Receipt", device_.uri());
  EXPECT_OK(SendRawJob(*spooler_, "Receipt", "All bytes", EveryByteValue()));
  EXPECT_EQ(device_.WaitJob(), EveryByteValue());
}

TEST_F(CupsSpoolerTest, LargeJobInSeveralWritesThroughPpdQueueArrivesUnchanged) {
  QueueOptions options;
  options.device_uri = device_.uri();
  options.make_model = "EPSON TM-T20II Receipt";
  options.paper_width_mm = 80;
  options.resolution_dpi = 203;
  ASSERT_TRUE(server_.AddQueue("Receipt", options));

  std::string job;
  // Each 256-byte row starts one higher than the row before: i = 0 gives 0, i = 1 gives 7, and i =
  // 256 gives 1792 + 1 = 1793, which is 1 in the low byte. The pattern repeats after 65536 bytes,
  // not at a multiple of the block size within this job, so a lost or swapped block shows.
  for (std::size_t i = 0; i < 300 * 1024; ++i) job += static_cast<char>((i * 7 + i / 256) & 0xFF);
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  EXPECT_OK(printer->StartDoc("Large"));
  EXPECT_OK(printer->StartPage());
  constexpr std::size_t kBlock = 40000;  // several writes, the last one short
  // The 307200 bytes make seven full blocks and a last one of 27200, because substr stops at the
  // end of the text.
  for (std::size_t at = 0; at < job.size(); at += kBlock) {
    EXPECT_OK(printer->Write(std::string_view(job).substr(at, kBlock)));
  }
  EXPECT_OK(printer->EndPage());
  EXPECT_OK(printer->EndDoc());
  // The first job is taken from the device before the second starts, so each is compared on its
  // own.
  EXPECT_EQ(device_.WaitJob(), job);

  // The same handle carries a second job.
  EXPECT_OK(printer->StartDoc("Second"));
  EXPECT_OK(printer->StartPage());
  // The hex escape ends at '@', which is no hex digit, so the job starts with byte 0x1B followed
  // by '@'.
  EXPECT_OK(printer->Write("\x1b@second"));
  EXPECT_OK(printer->EndPage());
  EXPECT_OK(printer->EndDoc());
  EXPECT_EQ(device_.WaitJob(), "\x1b@second");
}

TEST_F(CupsSpoolerTest, ListPrintersInNameOrderWithDriverPaperAndResolution) {
  QueueOptions receipt;
  receipt.device_uri = device_.uri();
  receipt.description = "Front counter";
  receipt.make_model = "EPSON TM-T20II Receipt";
  receipt.paper_width_mm = 80;
  receipt.paper_length_mm = 200;
  receipt.resolution_dpi = 203;
  QueueOptions label;
  label.device_uri = "usb://Zebra/GK420d";
  label.description = "Zebra GK420d";
  label.paper_width_mm = 76;
  label.paper_length_mm = 100;
  label.resolution_dpi = 300;
  QueueOptions plain;
  plain.device_uri = device_.uri();
  // The queues are added in reverse name order, so the order expected below cannot come from the
  // order of creation.
  ASSERT_TRUE(server_.AddQueue("ZebraLabel", label));
  ASSERT_TRUE(server_.AddQueue("ReceiptPrinter", receipt));
  ASSERT_TRUE(server_.AddQueue("Aux", plain));

  std::vector<PrinterInfo> printers;
  EXPECT_OK(spooler_->ListPrinters(&printers));
  // Fatal, because the loop below indexes expected by the size of printers and must not run past
  // its three entries.
  ASSERT_EQ(printers.size(), 3u);
  struct Expected {
    const char* name;
    const char* description;
    const char* driver;
    int width;
    int dpi;
  };
  const Expected expected[] = {
      {"Aux", "Aux", "Local Raw Printer", 0, 0},  // CUPS defaults the info to the name
      {"ReceiptPrinter", "Front counter", "EPSON TM-T20II Receipt", 800, 203},
      {"ZebraLabel", "Zebra GK420d", "Local Raw Printer", 760, 300},
  };
  for (std::size_t i = 0; i < printers.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(printers[i].name, expected[i].name);
    EXPECT_EQ(printers[i].description, expected[i].description);
    EXPECT_EQ(printers[i].driver_name, expected[i].driver);
    // Queue options are in millimetres and the record in tenths: 80 becomes 800 and 76 becomes
    // 760. A queue without a paper size gives 0.
    EXPECT_EQ(printers[i].paper_width_tenth_mm, expected[i].width);
    EXPECT_EQ(printers[i].resolution_dpi, expected[i].dpi);
  }

  // An open printer reads the same record.
  auto printer = Open("ReceiptPrinter");
  ASSERT_TRUE(printer);
  PrinterInfo info;
  EXPECT_OK(printer->GetInfo(&info));
  EXPECT_EQ(info.name, "ReceiptPrinter");
  EXPECT_EQ(info.driver_name, "EPSON TM-T20II Receipt");
  EXPECT_EQ(info.paper_width_tenth_mm, 800);
  EXPECT_EQ(info.resolution_dpi, 203);
}

TEST_F(CupsSpoolerTest, EmptyServerListsNoPrinters) {
  // Starts with one entry, so the call must clear the list as well as succeed. CUPS answers
  // not-found when it has no printers, and ListPrinters has to turn that into an empty success.
  std::vector<PrinterInfo> printers(1);
  EXPECT_OK(spooler_->ListPrinters(&printers));
  EXPECT_TRUE(printers.empty());
}

TEST_F(CupsSpoolerTest, StatusWordAndOnlineFollowStateAndReasons) {
  AddRawQueue("Receipt", device_.uri());
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  namespace ps = printer_status;
  struct Case {
    const char* reasons;
    bool disabled;
    std::uint32_t status;
    bool online;
  };
  // A reason loses its severity suffix, is looked up, and its bit is added to the word, so
  // "media-jam-error,door-open-report" gives two bits. A reason without a bit of its own counts as
  // kError with "-error" and as nothing with "-warning", as the two fuser cases show. Online
  // depends on the offline reason alone: a paused printer is still online.
  const Case cases[] = {
      {"none", false, 0, true},
      {"none", true, ps::kPaused, true},
      {"offline-report", false, ps::kOffline, false},
      {"media-empty-error", false, ps::kPaperOut, true},
      {"media-needed-warning", false, ps::kPaperOut, true},
      {"media-jam-error,door-open-report", false, ps::kPaperJam | ps::kDoorOpen, true},
      {"toner-low-report", false, ps::kTonerLow, true},
      {"toner-empty-error", false, ps::kNoToner, true},
      {"paused", false, ps::kPaused, true},
      {"offline-report,media-empty-warning", true, ps::kPaused | ps::kOffline | ps::kPaperOut,
       false},
      {"fuser-over-temp-error", false, ps::kError, true},
      {"fuser-over-temp-warning", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reasons) + (c.disabled ? " disabled" : ""));
    // Every case sets the queue state afresh, so a disabled case does not carry over into the
    // next.
    ASSERT_TRUE(c.disabled ? server_.Disable("Receipt") : server_.Enable("Receipt"));
    ASSERT_TRUE(server_.SetStateReasons("Receipt", c.reasons));
    // Both outputs start with values that no case expects, so a call that succeeds without writing
    // its result fails the comparison.
    std::uint32_t status = 0xFFFFFFFF;
    bool online = !c.online;
    // The handle opened before the loop serves every case, so each query has to fetch the state
    // anew and not reuse what was read at opening.
    EXPECT_OK(printer->GetStatus(&status));
    EXPECT_OK(printer->GetOnline(&online));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(online, c.online);
  }
}

TEST_F(CupsSpoolerTest, PortKindFromDeviceUri) {
  struct Case {
    const char* name;
    const char* uri;
    PortKind kind;
    const char* device;
    const char* network_host;
    std::uint16_t network_port;
  };
  // Case holds bare pointers, so this string must live as long as the table; a temporary from
  // uri() would be gone by the loop.
  const std::string socket_uri = device_.uri();
  // A serial URI yields its device without the scheme and without options:
  // "serial:/dev/pts/7?baud=9600" gives "/dev/pts/7". A socket URI gives host and port, with 9100
  // when it names no port. The ipp URI also has a host and a port, but it is no raw printer, so
  // both fields stay empty.
  const Case cases[] = {
      {"Usb", "usb://Zebra/GK420d?serial=123", PortKind::kUsb, "", "", 0},
      {"Serial", "serial:/dev/pts/7?baud=9600", PortKind::kCom, "/dev/pts/7", "", 0},
      {"SerialPlain", "serial:/dev/ttyUSB0", PortKind::kCom, "/dev/ttyUSB0", "", 0},
      {"Parallel", "parallel:/dev/lp0", PortKind::kLpt, "", "", 0},
      {"Network", socket_uri.c_str(), PortKind::kNone, "", "127.0.0.1",
       static_cast<std::uint16_t>(device_.port())},
      {"NetworkDefaultPort", "socket://till-printer.invalid", PortKind::kNone, "",
       "till-printer.invalid", 9100},
      {"Ipp", "ipp://127.0.0.1:631/printers/x", PortKind::kNone, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    AddRawQueue(c.name, c.uri);
    auto printer = Open(c.name);
    ASSERT_TRUE(printer);
    PrinterPort port;
    EXPECT_OK(printer->GetPort(&port));
    EXPECT_EQ(port.kind, c.kind);
    EXPECT_EQ(port.device, c.device);
    EXPECT_EQ(port.uri, c.uri);
    EXPECT_EQ(port.network_host, c.network_host);
    EXPECT_EQ(port.network_port, c.network_port);
  }
}

// A job waiting on a stopped queue or being sent counts; a finished one does not.
TEST_F(CupsSpoolerTest, DeliveringWhileAJobIsPendingOrProcessing) {
  AddRawQueue("Receipt", device_.uri());
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  // Starts true so that the first query must write false itself.
  bool delivering = true;
  EXPECT_OK(printer->GetDelivering(&delivering));
  EXPECT_FALSE(delivering);
  // The queue is stopped before the job is sent; on a running queue the job could finish before
  // the query and the result would depend on timing.
  ASSERT_TRUE(server_.Disable("Receipt"));
  EXPECT_OK(SendRawJob(*spooler_, "Receipt", "Held", "abc"));
  EXPECT_OK(printer->GetDelivering(&delivering));
  EXPECT_TRUE(delivering);
  ASSERT_TRUE(server_.Enable("Receipt"));
  EXPECT_EQ(device_.WaitJob(), "abc");
  // Having the bytes on the device does not mean the scheduler has closed the job, so this polls
  // up to 300 times at 10 ms, about 3 s plus the queries.
  for (int i = 0; i < 300 && delivering; ++i) {  // the job completes once the backend ends
    usleep(10000);
    EXPECT_OK(printer->GetDelivering(&delivering));
  }
  EXPECT_FALSE(delivering);
}

// Unknown and removed printers, the bracket out of order and a printer closed inside a job
// are cases of tests/spooler_contract_test.cc, which runs them on this backend and the fake.

TEST(CupsSpoolerNoServerTest, UnreachableServerGivesConnectionError) {
  const char* previous = getenv("CUPS_SERVER");
  // The value is copied because setenv may invalidate the pointer from getenv. After that,
  // previous is tested for null but no longer read through.
  std::string saved = previous ? previous : "";
  // A server name that starts with a slash is a local socket path, and this one does not exist. An
  // errno outside the list of connection errors is reported as ECONNREFUSED.
  setenv("CUPS_SERVER", "/nonexistent/pos-test/cups.sock", 1);
  // libcups remembers the server name; passing null makes it read CUPS_SERVER again.
  cupsSetServer(nullptr);
  auto spooler = CreateCupsSpooler();
  std::vector<PrinterInfo> printers;
  std::unique_ptr<Printer> printer;
  EXPECT_RESULT_EQ(spooler->ListPrinters(&printers), OsError(ECONNREFUSED));
  EXPECT_RESULT_EQ(spooler->OpenPrinter("Receipt", &printer), OsError(ECONNREFUSED));
  EXPECT_RESULT_EQ(SendRawJob(*spooler, "Receipt", "Job", "x"), OsError(ECONNREFUSED));
  // The checks above are not fatal, so this restore runs even when one fails. A variable that was
  // unset is removed again, not left as an empty string.
  if (previous) {
    setenv("CUPS_SERVER", saved.c_str(), 1);
  } else {
    unsetenv("CUPS_SERVER");
  }
  // Drops the remembered socket path, so later tests in this process do not connect to it.
  cupsSetServer(nullptr);
}

}  // namespace
