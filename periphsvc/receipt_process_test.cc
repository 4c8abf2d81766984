// The real program over pipes printing to a private CUPS server: the exact bytes that reach
// a fake network printer (the profile's init bytes first), printer states as CUPS reports
// them, and the device list as printers come and go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/picture_files.h"
#include "tests/pty_ports.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/till_names.h"
#include "tests/windows_target.h"

namespace {

using namespace std::string_literals;

// Distinct init bytes per profile, written in the forms a profile may use.
const std::string kEpsonInit = "\x1B\x40\x1B\x52\x01"s;    // "1b 40 1B5201"
const std::string kBixolonInit = "\x1B\x40\x1B\x52\x02"s;  // "1B 40 1B 52 02"
const std::string kDefaultInit = "\x1B\x40\x1B\x52\x03"s;  // "1B 40 1B 52 03 4": 4 unpaired

class ReceiptProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.ok());
    ASSERT_EQ(system(("mkdir -p " + work_.path() + "/Profiles").c_str()), 0);
    WriteFileOrDie(work_.File("Profiles/EpsonPrn.dat"), "[Main]\nInit=1b 40 1B5201\n");
    WriteFileOrDie(work_.File("Profiles/BixolonPrn.dat"), "[Main]\nInit=1B 40 1B 52 02\n");
    // Wine's winspool gives the queue name as the driver name, so a queue with an EPSON
    // driver but no maker in its own name falls to the default profile there. Under wine the
    // default profile carries the Epson bytes, so the cases' queues send what they send on
    // Linux; the cases that tell the default profile apart run on Linux only.
    WriteFileOrDie(work_.File("Profiles/DefaultPrn.dat"), TestingWindowsPrograms()
                                                              ? "[Main]\nInit=1b 40 1B5201\n"
                                                              : "[Main]\nInit=1B 40 1B 52 03 4\n");
  }

  // A queue delivering to its own fake printer; an 80 mm roll at `dpi`.
  FakePrinter& AddPrinter(const std::string& name, const std::string& driver, int dpi = 180) {
    auto printer = std::make_unique<FakePrinter>();
    QueueOptions options;
    options.device_uri = printer->uri();
    options.make_model = driver;
    options.resolution_dpi = dpi;
    options.paper_width_mm = 80;
    options.paper_length_mm = 200;
    EXPECT_TRUE(cups_.AddQueue(name, options)) << name;
    FakePrinter& added = *printer;
    printers_[name] = std::move(printer);
    return added;
  }

  void StartService() { service_ = ServiceProcess::Start(BinPath("periphsvc"), work_.path()); }

  std::string Ask(const std::string& request) {
    service_->Write(request + "\r\n");
    return service_->ReadLine(std::chrono::seconds(60));
  }

  // Prints one receipt of `elements` on `queue` and returns the job's bytes after the
  // expected init bytes, which must come first.
  std::string Print(const std::string& queue, const std::string& init, const std::string& elements,
                    const std::string& flags = "") {
    EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"" + queue + "\",\"data\":[" +
                  elements + "]" + flags + ",\"mid\":\"p\"}"),
              "{\"status\":\"success\",\"mid\":\"p\"}\r\n");
    std::string job = printers_.at(queue)->WaitJob();
    EXPECT_EQ(job.substr(0, init.size()), init) << queue;
    return job.size() >= init.size() ? job.substr(init.size()) : job;
  }

  // A drawer pulse on each queue, after the init bytes of the profile it should have.
  void ExpectDrawerPulses(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [queue, init] : cases) {
      EXPECT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":\"" + queue +
                    "\",\"drawer\":true,\"mid\":\"d\"}"),
                "{\"status\":\"success\",\"mid\":\"d\"}\r\n");
      EXPECT_EQ(printers_.at(queue)->WaitJob(), init + "\x1B\x70\x30\x25\xFF"s) << queue;
    }
  }

  PrivateCupsServer cups_;
  TempPortsFolder no_ports_;  // an empty ports folder: the list holds printers only
  TempDir work_;
  std::map<std::string, std::unique_ptr<FakePrinter>> printers_;
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(ReceiptProcessTest, TextCutAndDrawerBytesReachThePrinter) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  EXPECT_EQ(
      Print("Kitchen", kEpsonInit,
            "{\"type\":\"text\",\"text\":\"Hello\",\"bold\":true,\"align\":\"center\"},"
            "{\"type\":\"text\",\"text\":\"Grüße\"},{\"type\":\"text\",\"text\":\"€\"},"
            "{\"type\":\"blank\"}",
            ",\"cut\":true,\"drawer\":true,\"drawer2\":true"),
      "\x1B\x21\x08\x1B\x61\x01Hello\x1B\x21\x00\x0D\x0A"
      "\x1B\x21\x00\x1B\x61\x00\x47\x72\x1B\x74\x00\x81\xE1\x65\x1B\x21\x00\x0D\x0A"
      "\x1B\x21\x00\x1B\x61\x00\x1B\x74\x34\x80\x1B\x21\x00\x0D\x0A"
      "\x0D\x0A"
      "\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x1D\x56\x31\x1B\x70\x30\x25\xFF\x1B\x70\x31\x25\xFF"s);
  // The cut and the drawer alone, after the last element.
  EXPECT_EQ(Print("Kitchen", kEpsonInit, "{\"type\":\"blank\"}", ",\"cut\":true,\"drawer\":true"),
            "\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x1D\x56\x31\x1B\x70\x30\x25\xFF"s);
  // Drawer pulses without a receipt.
  EXPECT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":\"Kitchen\",\"drawer\":true,"
                "\"drawer2\":true,\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"mid\":\"d\"}\r\n");
  EXPECT_EQ(printers_.at("Kitchen")->WaitJob(),
            kEpsonInit + "\x1B\x70\x30\x25\xFF\x1B\x70\x31\x25\xFF"s);
}

TEST_F(ReceiptProcessTest, BarcodeBytesReachThePrinter) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  EXPECT_EQ(Print("Kitchen", kEpsonInit,
                  "{\"type\":\"barCode\",\"width\":2,\"height\":90,\"align\":\"center\","
                  "\"textPosition\":\"below\",\"symbology\":\"UPCA\",\"value\":\"123456789012\"},"
                  "{\"type\":\"barCode\",\"width\":3,\"align\":\"left\",\"textPosition\":\"above\","
                  "\"symbology\":\"Code128\",\"value\":\"AB ab 12345\"}"),
            "\x1B\x61\x01\x1D\x77\x02\x1D\x68\x5A\x1D\x66\x30\x1D\x48\x02\x1D\x6B\x41\x0C"
            "123456789012\x1B\x4A\x01\x0D\x0A"
            "\x1B\x61\x00\x1D\x77\x03\x1D\x68\x00\x1D\x66\x30\x1D\x48\x01\x1D\x6B\x49\x0D"
            "{BAB ab 12345\x1B\x4A\x01\x0D\x0A"s);
  // Without "width": module width 4 for a 1D symbol; an empty value still sends the whole
  // command with k = 0.
  EXPECT_EQ(Print("Kitchen", kEpsonInit,
                  "{\"type\":\"barCode\",\"symbology\":\"Code39\",\"value\":\"X1\"},"
                  "{\"type\":\"barCode\",\"symbology\":\"EAN8\",\"value\":\"\"}"),
            "\x1B\x61\x00\x1D\x77\x04\x1D\x68\x00\x1D\x66\x30\x1D\x48\x00\x1D\x6B\x45\x02"
            "X1\x1B\x4A\x01\x0D\x0A"
            "\x1B\x61\x00\x1D\x77\x04\x1D\x68\x00\x1D\x66\x30\x1D\x48\x00\x1D\x6B\x44\x00"
            "\x1B\x4A\x01\x0D\x0A"s);
  // 2D: QR Code ABC at module size 4; PDF417 without "width" gets module size 0x64.
  EXPECT_EQ(Print("Kitchen", kEpsonInit,
                  "{\"type\":\"barCode\",\"symbology\":\"QRCode\",\"width\":4,\"value\":\"ABC\"},"
                  "{\"type\":\"barCode\",\"symbology\":\"PDF417\",\"value\":\"Z\"}"),
            "\x1B\x61\x00\x1D\x28\x6B\x03\x00\x31\x43\x04\x1D\x28\x6B\x03\x00\x31\x41\x34"
            "\x1D\x28\x6B\x06\x00\x31\x50\x30"
            "ABC\x1D\x28\x6B\x03\x00\x31\x51\x30\x1B\x4A\x00"
            "\x0D\x0A"
            "\x1B\x61\x00\x1D\x28\x6B\x03\x00\x30\x43\x64\x1D\x28\x6B\x03\x00\x30\x41\x34"
            "\x1D\x28\x6B\x04\x00\x30\x50\x30"
            "Z\x1D\x28\x6B\x03\x00\x30\x51\x30\x1B\x4A\x00"
            "\x0D\x0A"s);
}

TEST_F(ReceiptProcessTest, Code128BeyondItsLengthByteIsRefused) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  auto code128 = [](const std::string& value) {
    return "{\"type\":\"barCode\",\"symbology\":\"Code128\",\"value\":\"" + value + "\"}";
  };
  // The largest that fits: 253 bytes after the code set selector "{B" make n = 255.
  EXPECT_EQ(Print("Kitchen", kEpsonInit, code128(std::string(253, 'A'))),
            "\x1B\x61\x00\x1D\x77\x04\x1D\x68\x00\x1D\x66\x30\x1D\x48\x00\x1D\x6B\x49\xFF{B"s +
                std::string(253, 'A') + "\x1B\x4A\x01\x0D\x0A"s);
  // One byte more and n would wrap to 0: the printer would run the data (here an ESC p,
  // the drawer kick) as commands.
  for (const std::string& value : {std::string(251, 'A') + "\x1Bp0", std::string(255, 'A')}) {
    EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Kitchen\",\"data\":[" +
                  code128(value) + ",{\"type\":\"blank\"}],\"mid\":\"b\"}"),
              "{\"status\": \"Error: 0x0006A OPOS_E_ILLEGAL\",\"mid\":\"b\"}\r\n");
    EXPECT_EQ(printers_.at("Kitchen")->WaitJob(), kEpsonInit) << value.size();
  }
}

TEST_F(ReceiptProcessTest, ImagesAreScaledToThePrintableWidth) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");        // 80 mm at 180 dpi: 512 dots
  AddPrinter("Plain", "Generic Text Receipt Printer");  // "Generic": width 0, not scaled
  StartService();
  std::vector<std::string> wide(2, std::string(128, '0'));
  wide[0] = std::string(128, '1');
  wide[1][0] = '1';
  WriteFileOrDie(work_.File("wide.bmp"), DotsBmp(wide));
  WriteFileOrDie(work_.File("odd.bmp"), DotsBmp({"1000000001", "1000000001"}));
  // 128 dots to 512 (64 bytes per row), four times as tall: rows 0-1 from the first source
  // row, rows 2-7 from the second, whose one dot covers the first two columns.
  std::string scaled = "\x1B\x61\x01\x1D\x76\x30\x30\x40\x00\x08\x00"s;
  for (int row = 0; row < 8; ++row) {
    scaled += row < 2 ? std::string(64, '\xFF') : "\xC0"s + std::string(63, '\0');
  }
  EXPECT_EQ(
      Print("Kitchen", kEpsonInit, "{\"type\":\"img\",\"img\":\"wide.bmp\",\"align\":\"center\"}"),
      scaled);
  // 10 dots at 4 % of 512 = 20 dots, ratio 2: each row starts on a byte boundary, the last
  // source column covers new columns 17-19, halves rounding up.
  EXPECT_EQ(Print("Kitchen", kEpsonInit, "{\"type\":\"img\",\"img\":\"odd.bmp\",\"width\":4}"),
            "\x1B\x61\x00\x1D\x76\x30\x30\x03\x00\x04\x00"
            "\x80\x00\x70\x80\x00\x70\x80\x00\x70\x80\x00\x70"s);
  EXPECT_EQ(Print("Plain", kDefaultInit, "{\"type\":\"img\",\"img\":\"wide.bmp\"}"),
            "\x1B\x61\x00\x1D\x76\x30\x30\x10\x00\x02\x00"s + std::string(16, '\xFF') + "\x80"s +
                std::string(15, '\0'));
  // The same picture as a PNG: the program reads PNG through a library it loads on first
  // use, and prints the same bytes.
  WriteFileOrDie(work_.File("wide.png"), EncodePng(TestPixels::FromRows(wide)));
  EXPECT_EQ(
      Print("Kitchen", kEpsonInit, "{\"type\":\"img\",\"img\":\"wide.png\",\"align\":\"center\"}"),
      scaled);
}

// PNG is decoded by a different library on each platform (cairo's reader, the Windows
// Imaging Component) to the grey levels the shared BMP decoder gives, so a logo prints the
// same dots as a PNG as it does as a BMP: black and white by threshold, grey by dither.
TEST_F(ReceiptProcessTest, PngPrintsTheDotsOfTheSameBmp) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  const TestPixels mono = StripedMonoPixels();
  const TestPixels grey = GreyRampPixels();
  for (const auto& [name, pixels, bits] :
       {std::tuple{"mono", mono, 1}, std::tuple{"grey", grey, 8}}) {
    const std::string stem = work_.File(name);
    WriteFileOrDie(stem + ".bmp", EncodeBmp(pixels, bits));
    WriteFileOrDie(stem + ".png", EncodePng(pixels));
    const std::string from_bmp = Print(
        "Kitchen", kEpsonInit, "{\"type\":\"img\",\"img\":\"" + std::string(name) + ".bmp\"}");
    EXPECT_NE(from_bmp.find("\x1D\x76\x30"), std::string::npos) << name;
    EXPECT_EQ(Print("Kitchen", kEpsonInit,
                    "{\"type\":\"img\",\"img\":\"" + std::string(name) + ".png\"}"),
              from_bmp)
        << name;
  }
}

// The till's names (tests/till_names.h) as pictures beside the service, named relative to
// its folder: each is read as the file of that name. A "Generic" printer prints a picture
// unscaled, and wine names the driver after the queue, so both builds send the same bytes.
TEST_F(ReceiptProcessTest, TillNamesArePicturesOfTheirOwn) {
  AddPrinter("Generic", "Generic Text Receipt Printer");
  StartService();
  const std::string picture = "\x1B\x61\x00\x1D\x76\x30\x30\x02\x00\x02\x00\x80\x40\xFF\xC0"s;
  // One receipt with every picture: one job, each picture's bytes in turn.
  std::string elements;
  std::string expected;
  for (const std::string& name : TillFileNames()) {
    WriteFileOrDie(work_.File(name), DotsBmp({"1000000001", "1111111111"}));
    if (!elements.empty()) elements += ",";
    elements += "{\"type\":\"img\",\"img\":\"" + name + "\"}";
    expected += picture;
  }
  EXPECT_EQ(Print("Generic", TestingWindowsPrograms() ? kEpsonInit : kDefaultInit, elements),
            expected);
}

TEST_F(ReceiptProcessTest, AFifoAsImageIsRefusedWithoutBlocking) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  // No writer ever opens the FIFO: a blocking open would hold the service for ever.
  ASSERT_EQ(mkfifo(work_.File("fifo.bmp").c_str(), 0600), 0);
  service_->Write(
      "{\"action\":\"receiptPrint\",\"devices\":\"Kitchen\",\"data\":["
      "{\"type\":\"img\",\"img\":\"fifo.bmp\"},{\"type\":\"blank\"}],\"mid\":\"f\"}\r\n");
  EXPECT_EQ(service_->ReadLine(std::chrono::seconds(10)),
            "{\"status\": \"" +
                ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.") +
                "\",\"mid\":\"f\"}\r\n");
  // The job holds the init bytes only: no element after the refused one.
  EXPECT_EQ(printers_.at("Kitchen")->WaitJob(), kEpsonInit);
}

TEST_F(ReceiptProcessTest, ThePrinterNameChoosesTheProfileFirst) {
  AddPrinter("front-bixolon", "EPSON TM-T88");
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  ExpectDrawerPulses({{"front-bixolon", kBixolonInit}, {"Kitchen", kEpsonInit}});
}

TEST_F(ReceiptProcessTest, AnUnknownDriverTakesTheDefaultProfile) {
  AddPrinter("Plain", "Star TSP100");
  StartService();
  ExpectDrawerPulses({{"Plain", kDefaultInit}});
}

TEST_F(ReceiptProcessTest, PrinterStates) {
  AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  AddPrinter("Plain", "Star TSP100", 203);
  StartService();
  const std::string query = "{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}";
  EXPECT_EQ(Ask(query), "{\"status\":\"success\",\"state\":\"ready\",\"mid\":\"s\"}\r\n");
  ASSERT_TRUE(cups_.Disable("Kitchen"));
  EXPECT_EQ(Ask(query), "{\"status\":\"success\",\"state\":\"paused\",\"mid\":\"s\"}\r\n");
  // Every printer of the list carries its state.
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"),
            "{\"status\":\"success\",\"devices\":["
            "{\"name\":\"Kitchen\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T20 Receipt\","
            "\"claimed\":false,\"state\":\"paused\"},"
            "{\"name\":\"Plain\",\"type\":\"POSPrinter\",\"desc\":\"Star TSP100\","
            "\"claimed\":false,\"state\":\"ready\"}],\"mid\":\"g\"}\r\n");
  ASSERT_TRUE(cups_.Enable("Kitchen"));
  ASSERT_TRUE(cups_.SetStateReasons("Kitchen", "offline-report"));
  EXPECT_EQ(Ask(query), "{\"status\":\"success\",\"state\":\"offline\",\"mid\":\"s\"}\r\n");
  ASSERT_TRUE(cups_.SetStateReasons("Kitchen", "none"));
  EXPECT_EQ(Ask(query), "{\"status\":\"success\",\"state\":\"ready\",\"mid\":\"s\"}\r\n");
}

// The real-time status of a network receipt printer: what the fake printer's condition
// says shows in drawerState, printerState and the device list, and its status connections
// carry the three requests and nothing else.
TEST_F(ReceiptProcessTest, NetworkPrinterReportsDrawerAndPaper) {
  FakePrinter& kitchen = AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  QueueOptions usb;
  usb.device_uri = "usb://EPSON/TM-T88V";
  usb.make_model = "EPSON TM-T88V";
  ASSERT_TRUE(cups_.AddQueue("Counter", usb));
  StartService();
  auto state = [&](const std::string& action, const std::string& device) {
    return Ask("{\"action\":\"" + action + "\",\"devices\":\"" + device + "\",\"mid\":\"m\"}");
  };
  auto reply = [](const std::string& words) {
    return "{\"status\":\"success\",\"state\":\"" + words + "\",\"mid\":\"m\"}\r\n";
  };
  using Condition = FakePrinter::Condition;
  struct Case {
    Condition condition;
    std::string drawer;
    std::string printer;
  };
  const Case cases[] = {
      {Condition{}, "closed", "ready"},
      {Condition{.drawer_signal_high = true}, "open", "ready"},
      {Condition{.paper_near_end = true}, "closed", "paper_problem"},
      {Condition{.paper_end = true}, "closed", "paper_out"},
      {Condition{.cover_open = true}, "closed", "door_open"},
      {Condition{.offline = true}, "closed", "offline"},
  };
  for (const Case& c : cases) {
    kitchen.SetCondition(c.condition);
    EXPECT_EQ(state("drawerState", "Kitchen"), reply(c.drawer)) << c.printer;
    EXPECT_EQ(state("printerState", "Kitchen"), reply(c.printer)) << c.printer;
  }
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"),
            "{\"status\":\"success\",\"devices\":["
            "{\"name\":\"Counter\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T88V\","
            "\"claimed\":false,\"state\":\"ready\"},"
            "{\"name\":\"Kitchen\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T20 Receipt\","
            "\"claimed\":false,\"state\":\"offline\"}],\"mid\":\"g\"}\r\n");
  // A printer that is not on the network is not asked: its drawer is unknown.
  EXPECT_EQ(state("drawerState", "Counter"), reply("unknown"));
  const std::size_t asked = 2 * std::size(cases) + 1;
  for (const std::string& connection : kitchen.WaitStatusConnections(asked)) {
    EXPECT_EQ(connection, "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s);
  }
  EXPECT_EQ(kitchen.WaitStatusConnections(asked).size(), asked);
  EXPECT_TRUE(kitchen.TakeJobs().empty());
}

// A printer that answers nothing, or nothing believable, changes nothing in the replies.
TEST_F(ReceiptProcessTest, SilentOrGarbledPrinterChangesNothing) {
  FakePrinter& kitchen = AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  kitchen.SetCondition({.drawer_signal_high = true, .paper_end = true});
  for (auto reply : {FakePrinter::StatusReply::kSilent, FakePrinter::StatusReply::kGarbage,
                     FakePrinter::StatusReply::kSlow}) {
    kitchen.SetStatusReply(reply, std::chrono::milliseconds(400));
    EXPECT_EQ(Ask("{\"action\":\"drawerState\",\"devices\":\"Kitchen\",\"mid\":\"d\"}"),
              "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"d\"}\r\n");
    EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"),
              "{\"status\":\"success\",\"state\":\"ready\",\"mid\":\"s\"}\r\n");
  }
  for (const std::string& connection : kitchen.WaitStatusConnections(6)) {
    EXPECT_EQ(connection, "\x10\x04\x01"s);
  }
}

// While a job waits for the printer or is being sent, the printer is not asked; receipts
// and status requests in turn all arrive whole.
TEST_F(ReceiptProcessTest, StatusQueriesNeverTouchAReceipt) {
  FakePrinter& kitchen = AddPrinter("Kitchen", "EPSON TM-T20 Receipt");
  StartService();
  kitchen.SetCondition({.drawer_signal_high = true, .paper_near_end = true});
  ASSERT_TRUE(cups_.Disable("Kitchen"));
  const std::string receipt =
      "{\"action\":\"receiptPrint\",\"devices\":\"Kitchen\",\"data\":["
      "{\"type\":\"text\",\"text\":\"" +
      std::string(200, 'R') + "\"}],\"cut\":true,\"mid\":\"p\"}";
  EXPECT_EQ(Ask(receipt), "{\"status\":\"success\",\"mid\":\"p\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"drawerState\",\"devices\":\"Kitchen\",\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"d\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"),
            "{\"status\":\"success\",\"state\":\"paused\",\"mid\":\"s\"}\r\n");
  EXPECT_TRUE(kitchen.WaitStatusConnections(0).empty());
  ASSERT_TRUE(cups_.Enable("Kitchen"));
  const std::string bytes = kEpsonInit + "\x1B\x21\x00\x1B\x61\x00"s + std::string(200, 'R') +
                            "\x1B\x21\x00\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x0D\x0A\x1D\x56\x31"s;
  EXPECT_EQ(kitchen.WaitJob(), bytes);
  // Receipts and status requests back to back, in one chunk.
  std::string chunk;
  for (int i = 0; i < 3; ++i) {
    chunk += receipt +
             "\r\n{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"
             "\r\n{\"action\":\"drawerState\",\"devices\":\"Kitchen\",\"mid\":\"d\"}\r\n";
  }
  service_->Write(chunk);
  for (int i = 0; i < 9; ++i) {
    const std::string line = service_->ReadLine(std::chrono::seconds(60));
    EXPECT_TRUE(line.starts_with("{\"status\":\"success\"")) << line;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kitchen.WaitJob(), bytes) << i;
  for (const std::string& connection : kitchen.WaitStatusConnections(0)) {
    EXPECT_EQ(connection, "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s);
  }
  EXPECT_TRUE(kitchen.TakeJobs().empty());
}

std::string Entry(const std::string& name, bool claimed, const std::string& state) {
  return "{\"name\":\"" + name +
         "\",\"type\":\"POSPrinter\",\"desc\":\"Star TSP100\","
         "\"claimed\":" +
         (claimed ? "true" : "false") + ",\"state\":\"" + state + "\"}";
}

TEST_F(ReceiptProcessTest, TheDeviceListFollowsThePrintServer) {
  for (const char* name : {"Alpha", "Bravo", "Delta"}) AddPrinter(name, "Star TSP100");
  StartService();
  const std::string list = "{\"action\":\"getDevices\",\"mid\":\"g\"}";
  auto reply = [](const std::vector<std::string>& entries) {
    std::string line = "{\"status\":\"success\",\"devices\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) line += (i ? "," : "") + entries[i];
    return line + "],\"mid\":\"g\"}\r\n";
  };
  EXPECT_EQ(Ask(list), reply({Entry("Alpha", false, "ready"), Entry("Bravo", false, "ready"),
                              Entry("Delta", false, "ready")}));
  EXPECT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":[\"Bravo\",\"Echo\"],\"mid\":\"c\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"Bravo\",\"claimed\":true},"
            "{\"id\":\"Echo\",\"claimed\":false,\"error\":\"Error: 0x0000A Unknown device\"}],"
            "\"mid\":\"c\"}\r\n");
  // Alpha and Bravo leave the print server: Alpha is no longer listed (no leading comma),
  // Bravo stays listed while claimed, but neither is found by name any more.
  ASSERT_TRUE(cups_.RemoveQueue("Alpha"));
  ASSERT_TRUE(cups_.RemoveQueue("Bravo"));
  const std::string gone = "Error: 0x10013 No such device";
  EXPECT_EQ(Ask(list), reply({Entry("Bravo", true, gone), Entry("Delta", false, "ready")}));
  EXPECT_EQ(Ask("{\"action\":\"printerState\",\"devices\":\"Bravo\",\"mid\":\"s\"}"),
            "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"s\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"devices\":\"Alpha\",\"mid\":\"g\"}"),
            "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"g\"}\r\n");
  // After two enumerations without it, closed Alpha's slot (the first) takes Charlie; the
  // claimed Bravo keeps its own.
  EXPECT_EQ(Ask(list), reply({Entry("Bravo", true, gone), Entry("Delta", false, "ready")}));
  AddPrinter("Charlie", "Star TSP100");
  EXPECT_EQ(Ask(list), reply({Entry("Charlie", false, "ready"), Entry("Bravo", true, gone),
                              Entry("Delta", false, "ready")}));
  // Bravo back on the server is found again and can be released.
  AddPrinter("Bravo", "Star TSP100");
  EXPECT_EQ(Ask(list), reply({Entry("Charlie", false, "ready"), Entry("Bravo", true, "ready"),
                              Entry("Delta", false, "ready")}));
  EXPECT_EQ(Ask("{\"action\":\"releaseDevices\",\"devices\":\"Bravo\",\"mid\":\"r\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"Bravo\",\"claimed\":false}],"
            "\"mid\":\"r\"}\r\n");
  EXPECT_EQ(Ask(list), reply({Entry("Charlie", false, "ready"), Entry("Bravo", false, "ready"),
                              Entry("Delta", false, "ready")}));
}

// A print server that hangs (stopped: its socket still takes connections, nothing answers)
// holds a listing or a printer query for the spooler's wait only, and a request that
// reaches no device not at all; the service ends when its input does, whatever its
// start-up enumeration is doing. The replies are those of a server that is down.
TEST_F(ReceiptProcessTest, AHungPrintServerHoldsNothingForLong) {
  if (TestingWindowsPrograms()) GTEST_SKIP() << "winspool's waits are not the service's";
  AddPrinter("Kitchen", "Star TSP100");
  StartService();
  const std::string list = "{\"action\":\"getDevices\",\"mid\":\"g\"}";
  ASSERT_EQ(Ask(list), "{\"status\":\"success\",\"devices\":[" + Entry("Kitchen", false, "ready") +
                           "],\"mid\":\"g\"}\r\n");
  cups_.Hang();
  // Well below libcups' own 60 s per wait, well above the spooler's.
  const auto ask = [&](ServiceProcess& service, const std::string& request) {
    service.Write(request + "\r\n");
    return service.ReadLine(std::chrono::seconds(30));
  };
  EXPECT_EQ(ask(*service_, "{\"action\":\"drawerState\",\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"d\"}\r\n");
  EXPECT_EQ(ask(*service_, "{\"action\":\"printerState\",\"devices\":\"Kitchen\",\"mid\":\"s\"}"),
            "{\"status\": \"Error: 0x1006E Connection timed out\",\"mid\":\"s\"}\r\n");
  EXPECT_EQ(ask(*service_, list), "{\"status\":\"success\",\"devices\":[],\"mid\":\"g\"}\r\n");
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(std::chrono::seconds(30)), 0);
  // Started while the server hangs: its start-up enumeration waits on the server.
  StartService();
  EXPECT_EQ(ask(*service_, "{\"action\":\"drawerState\",\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"d\"}\r\n");
  service_->CloseInput();
  EXPECT_EQ(service_->WaitExit(std::chrono::seconds(30)), 0);
  StartService();
  EXPECT_EQ(ask(*service_, list), "{\"status\":\"success\",\"devices\":[],\"mid\":\"g\"}\r\n");
  cups_.Resume();
  EXPECT_EQ(Ask(list), "{\"status\":\"success\",\"devices\":[" + Entry("Kitchen", false, "ready") +
                           "],\"mid\":\"g\"}\r\n");
}

}  // namespace
