// The real program over pipes against the private print server: the exact EPL2 bytes that
// reach a fake network printer, the printer list, and the status of serial and USB printers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <tuple>

#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/picture_files.h"
#include "tests/pty_ports.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/till_names.h"
#include "tests/windows_target.h"

namespace {
using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr char kSuccessReply[] = "{\"status\":\"success\"}\r\n";
// Dots at 203 dpi, rounded to the nearest: 50 mm * 203 / 25.4 = 399.6 gives q400, and 30 mm gives
// 239.8, so LW ends in 240. The string stops before the first element; the tests append the
// element lines and the P line.
constexpr char kHeader50x30[] =
    "N\r\nI8,A,001\r\nR0,0\r\nq400\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,240\r\n";

// The 50 x 30 mm label holding "t" on LabelZebra: wine's default device mode gives every
// queue 300 dpi, so the Windows program lays it out in 300 dpi dots.
std::string PlainLabelJob() {
  // The first job is the one expected away from Windows, the second that of the Windows program.
  // At 300 dpi the same millimetres become 590.6 and 354.3 dots, so 591 and 354, and the text at
  // 2, 3 mm moves from 16,24 to 24,35.
  return ByPlatform(std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"t\"\r\nP1\r\n",
                    "N\r\nI8,A,001\r\nR0,0\r\nq591\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\n"
                    "f100\r\nLW0,0,0,354\r\nA24,35,0,3,1,1,N,\"t\"\r\nP1\r\n");
}

std::string Reply(const std::string& status) { return "{\"status\":\"" + status + "\"}\r\n"; }

// One print server for the whole suite: queues "LabelZebra" (no resolution: 203 dpi),
// "LabelZebra300" (300 dpi), and "Office" (not a label printer), each on its own fake
// printer.
class LabelCupsTest : public ::testing::Test {
 protected:
  // The fake printers come before the queues because each queue needs the URI of its printer. All
  // of them live for the whole suite, so a test has to take the jobs it causes with WaitJob; one
  // left behind would be handed to the next test that waits on that printer.
  static void SetUpTestSuite() {
    server_ = std::make_unique<PrivateCupsServer>();
    zebra_ = std::make_unique<FakePrinter>();
    zebra300_ = std::make_unique<FakePrinter>();
    office_ = std::make_unique<FakePrinter>();
    ASSERT_TRUE(server_->ok());
    QueueOptions zebra;
    zebra.device_uri = zebra_->uri();
    zebra.description = "Zebra GK420d";
    ASSERT_TRUE(server_->AddQueue("LabelZebra", zebra));
    QueueOptions zebra300;
    zebra300.device_uri = zebra300_->uri();
    zebra300.description = "ZDesigner GX430t";
    zebra300.make_model = "ZDesigner GX430t EPL";
    zebra300.resolution_dpi = 300;
    ASSERT_TRUE(server_->AddQueue("LabelZebra300", zebra300));
    QueueOptions office;
    office.device_uri = office_->uri();
    office.description = "HP LaserJet";
    ASSERT_TRUE(server_->AddQueue("Office", office));
  }
  static void TearDownTestSuite() {
    server_.reset();
    zebra_.reset();
    zebra300_.reset();
    office_.reset();
  }

  // Each test gets its own directory and its own service process; only the print server and the
  // printers are shared. The text has an id but no value, so a request without substitutions
  // prints the id "t" itself.
  void SetUp() override {
    WriteFileOrDie(dir_.File("label.xml"),
                   "<label unit=\"mm\" width=\"50\" height=\"30\">\r\n"
                   "<text id=\"t\" x=\"2\" y=\"3\" font=\"3\"/>\r\n</label>\r\n");
    service_ = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
    ASSERT_NE(service_, nullptr);
  }

  std::string Ask(const std::string& request, std::chrono::milliseconds timeout = 30s) {
    service_->Write(request + "\r\n");
    return service_->ReadLine(timeout);
  }

  // `rest` is pasted in before the closing brace, so it has to begin with a comma. It follows
  // "print" because the name and value pairs after a "print" belong to that label. Paths go in
  // unescaped.
  std::string PrintRequest(const std::string& printer, const std::string& template_path,
                           const std::string& rest = "") {
    return "{\"printerName\":\"" + printer + "\",\"template\":\"" + template_path +
           "\",\"print\":\"1\"" + rest + "}";
  }

  inline static std::unique_ptr<PrivateCupsServer> server_;
  inline static std::unique_ptr<FakePrinter> zebra_;
  inline static std::unique_ptr<FakePrinter> zebra300_;
  inline static std::unique_ptr<FakePrinter> office_;
  // Declared before service_ and so destroyed after it: the directory outlasts the process that
  // was started with it.
  TempDir dir_;
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(LabelCupsTest, MillimetreLabelReachesThePrinter) {
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("label.xml"))), kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"t\"\r\nP1\r\n");
  // The resolution comes from the print server.
  EXPECT_EQ(Ask(PrintRequest("LabelZebra300", dir_.File("label.xml"))), kSuccessReply);
  EXPECT_EQ(zebra300_->WaitJob(),
            "N\r\nI8,A,001\r\nR0,0\r\nq591\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\n"
            "LW0,0,0,354\r\nA24,35,0,3,1,1,N,\"t\"\r\nP1\r\n");
}

// Keys repeat in this request: each "print" gives the number of copies of a label, and the pairs
// up to the next "print" fill it in. One copy at 1.99 and two at 2.99 make three labels, sent as
// two jobs that end in P1 and P2.
TEST_F(LabelCupsTest, ThreeLabelRequestSendsTwoJobsInOrder) {
  EXPECT_EQ(Ask("{\"printerName\":\"LabelZebra\",\"template\":\"" + dir_.File("label.xml") +
                "\",\"print\":\"1\",\"name\":\"t\",\"value\":\"1.99\",\"print\":\"2\","
                "\"name\":\"t\",\"value\":\"2.99\"}"),
            kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"1.99\"\r\nP1\r\n");
  EXPECT_EQ(zebra_->WaitJob(), std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"2.99\"\r\nP2\r\n");
}

// The four stored bytes include NUL, CR and LF, which a C string or a text conversion on the way
// would cut or change. Ten dots take two bytes a row, so GW1,2,2,2 reads as x 1, y 2, two bytes a
// row, two rows; the last six bits of each second byte are padding and still arrive as stored.
TEST_F(LabelCupsTest, PictureReachesThePrinterUnchanged) {
  WriteFileOrDie(dir_.File("logo.bmp"),
                 MakeMonoBmp(10, 2, {std::string("\x00\x0D", 2), std::string("\x0A\xFF", 2)}));
  WriteFileOrDie(dir_.File("pic.xml"),
                 "<label unit=\"dot\" width=\"8\" height=\"8\">"
                 "<pic id=\"logo\" x=\"1\" y=\"2\"/></label>");
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("pic.xml"),
                             ",\"name\":\"logo\",\"value\":\"" + dir_.File("logo.bmp") + "\"")),
            kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(),
            std::string("N\r\nI8,A,001\r\nR0,0\r\nq8\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\n"
                        "LW0,0,0,8\r\nGW1,2,2,2,\x00\x0D\x0A\xFF\r\nP1\r\n"s));
}

// PNG is decoded by a different library on each platform (cairo's reader, the Windows
// Imaging Component) to the grey levels the shared BMP decoder gives, so a picture sends the
// same GW dots as a PNG as it does as a BMP: black and white by threshold, grey by dither.
TEST_F(LabelCupsTest, PngPictureSendsTheDotsOfTheSameBmp) {
  WriteFileOrDie(dir_.File("pic.xml"),
                 "<label unit=\"dot\" width=\"16\" height=\"8\">"
                 "<pic id=\"logo\" x=\"0\" y=\"0\"/></label>");
  const TestPixels mono = StripedMonoPixels();
  const TestPixels grey = GreyRampPixels();
  auto print = [&](const std::string& file, const std::string& bytes) {
    WriteFileOrDie(dir_.File(file), bytes);
    EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("pic.xml"),
                               ",\"name\":\"logo\",\"value\":\"" + dir_.File(file) + "\"")),
              kSuccessReply)
        << file;
    return zebra_->WaitJob();
  };
  for (const auto& [name, pixels, bits] :
       {std::tuple{"mono", mono, 1}, std::tuple{"grey", grey, 8}}) {
    const std::string from_bmp = print(std::string(name) + ".bmp", EncodeBmp(pixels, bits));
    // Guards the comparison below: two jobs that both lack the picture would be equal as well. The
    // 16 dots of a row fill two bytes, and there are four rows.
    EXPECT_NE(from_bmp.find("GW0,0,2,4,"), std::string::npos) << name << ": " << from_bmp;
    EXPECT_EQ(print(std::string(name) + ".png", EncodePng(pixels)), from_bmp) << name;
  }
}

TEST_F(LabelCupsTest, BadTemplatesAndPicturesSendNothing) {
  // The whole file would be 62 bytes of headers and palette plus 64 rows of 8 bytes, 574 in all;
  // at 300 bytes it ends inside the thirtieth row.
  WriteFileOrDie(dir_.File("short.bmp"), MakeMonoBmp(64, 64, {}).substr(0, 300));
  // A 10 x 10 picture's header on a 3 GiB file: refused before it is read.
  WriteFileOrDie(dir_.File("huge.bmp"), MakeMonoBmp(10, 10, {}));
  // Growing the file with truncate writes no data, so on a file system with sparse files it takes
  // hardly any disk space. The 64-bit constant is needed because 3 << 30 does not fit an int.
  ASSERT_EQ(truncate(dir_.File("huge.bmp").c_str(), std::int64_t{3} << 30), 0);
  // Several bodies put a good element ahead of the bad one, so a renderer that sent its output as
  // it went would let part of a label out. The system's own error sits in the low part of the
  // 0x10000 codes: 0x16 is 22, EINVAL on Linux, and 0x57 is 87 on Windows.
  struct Case {
    std::string body;
    std::string reply;
  } cases[] = {
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><text id=\"a\"/><text id=\"b\" "
       "orientation=\"45\"/>",
       "Error: 0x000CE Param 'orientation' in Template is incorrect, must be '0' or '90' or "
       "'180' or '270'."},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><text id=\"a\"/><pic id=\"" +
           dir_.File("none.bmp") + "\"/>",
       "Error: 0x000D7 Pic not found"},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><pic id=\"" + dir_.File("short.bmp") + "\"/>",
       ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.")},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><pic id=\"" + dir_.File("huge.bmp") + "\"/>",
       ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.")},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><text id=\"a\" x=\"-1\"/>",
       "Error: 0x000D1 Bad XML format"},
      {"<label unit=\"mm\" width=\"50\" height=\"30\"><text id=\"a\" x=\"1/>",
       "Error: 0x000D1 Bad XML format"},
      {"<label unit=\"mm\" width=\"50\" height=\"30", "Error: 0x000D1 Bad XML format"},
      {"<label unit=\"mm\" width=\"50\" height=\"30\">" +
           [] {
             std::string many;
             for (int i = 0; i < 30000; ++i) many += "<rect />";  // 12 bytes a box
             return many;
           }(),
       ByPlatform("Error: 0x10069 No buffer space available",
                  "Error: 0x1007A Insufficient buffer.")},
  };
  for (const Case& c : cases) {
    WriteFileOrDie(dir_.File("bad.xml"), c.body);
    EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("bad.xml"))), Reply(c.reply)) << c.reply;
  }
  // The next job is the first to arrive: nothing partial went out before it.
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("label.xml"))), kSuccessReply);
  std::string job = zebra_->WaitJob();
  EXPECT_TRUE(job == PlainLabelJob()) << job.size() << " bytes: " << job.substr(0, 300);
  // Also rules out a job that trails behind the good one: it gets half a second to arrive, then
  // the printer must hold nothing more.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(zebra_->TakeJobs().empty());
}

TEST_F(LabelCupsTest, FifoTemplatesAndPicturesAreRefusedWithoutBlocking) {
  const std::string kInvalidArgument =
      ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.");
  // No writer ever opens these FIFOs: a blocking open would hold the service for ever.
  ASSERT_EQ(mkfifo(dir_.File("fifo.xml").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir_.File("fifo.bmp").c_str(), 0600), 0);
  WriteFileOrDie(dir_.File("pic.xml"),
                 "<label unit=\"dot\" width=\"8\" height=\"8\">"
                 "<pic id=\"logo\" x=\"1\" y=\"2\"/></label>");
  // The template itself is a FIFO here; in the next request a regular template gets one as its
  // picture, so both kinds of file are covered. The 10 s limit turns a hang into a failed
  // comparison.
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("fifo.xml")), 10s), Reply(kInvalidArgument));
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("pic.xml"),
                             ",\"name\":\"logo\",\"value\":\"" + dir_.File("fifo.bmp") + "\""),
                10s),
            Reply(kInvalidArgument));
  // Nothing went out before the next job.
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("label.xml"))), kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), PlainLabelJob());
}

// The till's names (tests/till_names.h) as a template's and a picture's file names: each is
// read as the file of that name. A name whose path would pass the request's 255-character
// value is left out (refused as bad JSON on both builds).
TEST_F(LabelCupsTest, TillNamesAreTemplatesAndPicturesOfTheirOwn) {
  // Each name is used twice, once for a template and once for a picture, so the two need separate
  // directories or the second write would replace the first.
  const std::string templates = dir_.File("t");
  const std::string pictures = dir_.File("p");
  ASSERT_EQ(mkdir(templates.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
  const std::string job =
      "N\r\nI8,A,001\r\nR0,0\r\nq8\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\n"
      "LW0,0,0,8\r\nGW1,2,2,2,\x00\x0D\x0A\xFF\r\nP1\r\n"s;
  for (const std::string& name : TillFileNames()) {
    // Both directory names are one letter long, so the length of the picture path, with 1 for the
    // slash, holds for the template path too. size() counts bytes.
    if (pictures.size() + 1 + name.size() > 255) continue;
    WriteFileOrDie(templates + "/" + name,
                   "<label unit=\"dot\" width=\"8\" height=\"8\">"
                   "<pic id=\"logo\" x=\"1\" y=\"2\"/></label>");
    WriteFileOrDie(pictures + "/" + name,
                   MakeMonoBmp(10, 2, {std::string("\x00\x0D", 2), std::string("\x0A\xFF", 2)}));
    EXPECT_EQ(Ask(PrintRequest("LabelZebra", templates + "/" + name,
                               ",\"name\":\"logo\",\"value\":\"" + pictures + "/" + name + "\"")),
              kSuccessReply)
        << name;
    EXPECT_EQ(zebra_->WaitJob(), job) << name;
  }
}

TEST_F(LabelCupsTest, ControlBytesAndBareQuotesInDataSendNothing) {
  WriteFileOrDie(
      dir_.File("all.xml"),
      "<label unit=\"dot\" width=\"8\" height=\"8\"><text id=\"t\"/>"
      "<barcode id=\"b\" code=\"Code128-ABC\"/><barcode id=\"q\" code=\"2DQR\"/></label>");
  auto print = [&](const std::string& substitutions) {
    return Ask(PrintRequest("LabelZebra", dir_.File("all.xml"), substitutions));
  };
  // Escaped quotes and backslashes reach the printer as sent: EPL2 prints them.
  EXPECT_EQ(print(R"(,"name":"t","value":"say \"hi\" \\")"), kSuccessReply);
  EXPECT_EQ(
      zebra_->WaitJob(),
      "N\r\nI8,A,001\r\nR0,0\r\nq8\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,8\r\n"
      "A0,0,0,,1,1,N,\"say \\\"hi\\\" \\\\\"\r\nB0,0,0,1,2,6,30,B,\"b\"\r\nb0,0,Q,\"q\"\r\n"
      "P1\r\n");
  // A CR LF in a value would put "P999" (999 labels) on the printer as a command.
  for (const char* substitution :
       {",\"name\":\"t\",\"value\":\"1.99\r\nP999\"", ",\"name\":\"b\",\"value\":\"12\r\nP999\"",
        ",\"name\":\"q\",\"value\":\"x\x01y\"", ",\"name\":\"t\",\"value\":\"\x7F\""}) {
    // Each kind of element gets a control byte, since each writes its data into a command of its
    // own. 0x7F is tried too because a check for bytes below 0x20 alone would let it through.
    EXPECT_EQ(print(substitution), Reply("Error: 0x000C8 Bad JSON format")) << substitution;
  }
  EXPECT_EQ(Ask(PrintRequest("LabelZebra", dir_.File("label.xml"))), kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), std::string(kHeader50x30) + "A16,24,0,3,1,1,N,\"t\"\r\nP1\r\n");
}

TEST_F(LabelCupsTest, GetPrintersListsLabelQueuesOnly) {
  EXPECT_EQ(Ask("{\"action\":\"getPrinters\"}"),
            "{\"status\":\"success\",\"devices\":[{\"name\":\"LabelZebra\"},"
            "{\"name\":\"LabelZebra300\"}]}\r\n");
}

TEST_F(LabelCupsTest, MediaAndCalibrationDocuments) {
  EXPECT_EQ(Ask("{\"action\":\"setPaper\",\"printerName\":\"LabelZebra\","
                "\"paperType\":\"blackLine\",\"thickness\":\"24\"}"),
            kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), "Q0,B24\r\n");
  EXPECT_EQ(Ask("{\"action\":\"calibrate\",\"printerName\":\"LabelZebra\"}"), kSuccessReply);
  EXPECT_EQ(zebra_->WaitJob(), "xa\r\n");
  // The capital letter is the point: the words are matched with their case, and 'label' is the
  // accepted spelling.
  EXPECT_EQ(Ask("{\"action\":\"setPaper\",\"printerName\":\"LabelZebra\","
                "\"paperType\":\"Label\"}"),
            Reply("Error: 0x000D4 Param 'paperType' is incorrect, must be 'continuous' or "
                  "'label' or 'blackLine'."));
  // This queue's device is neither serial nor USB, the two kinds whose status the tests below
  // obtain, so the reply is an error and not "offline".
  EXPECT_EQ(Ask("{\"action\":\"getStatus\",\"printerName\":\"LabelZebra\"}"),
            Reply("Error: 0x000D5 Unknown type of printer"));
}

TEST_F(LabelCupsTest, SerialPrinterStatus) {
  // The test plays the printer: the queue points at the slave end of a pseudo-terminal, and the
  // test reads and answers at the other end.
  PtyDevice pty;
  ASSERT_TRUE(pty.ok());
  QueueOptions serial;
  serial.device_uri = "serial:" + pty.slave_path();
  serial.description = "Zebra LP2844 serial";
  ASSERT_TRUE(server_->AddQueue("SerialZebra", serial));
  // An answer counts only as two digits, CR and LF, four bytes in all. 07 with a lone CR is one
  // byte short and 007 one too long, so both mean offline, while 99 has the right form and is
  // reported as an unknown code with its number.
  struct Case {
    std::string answer;
    std::string status;
  } cases[] = {
      {"07\r\n", "Paper or Ribbon Empty"},
      {"99\r\n", "Unknown status: 99"},
      {"00\r\n", "online"},
      {"07\r", "offline"},
      {"007\r\n", "offline"},
      {"\r\n\r\n", "offline"},  // four bytes but no status code
  };
  for (const Case& c : cases) {
    // Ask would wait here for a reply that depends on the printer's answer, so request, query,
    // answer and reply are stepped through by hand.
    service_->Write("{\"action\":\"getStatus\",\"printerName\":\"SerialZebra\"}\r\n");
    EXPECT_EQ(pty.Read(5), "^ee\r\n");
    pty.Write(c.answer);
    EXPECT_EQ(service_->ReadLine(30s), Reply(c.status)) << c.answer;
  }
  // A printer that stays silent is offline.
  EXPECT_EQ(Ask("{\"action\":\"getStatus\",\"printerName\":\"SerialZebra\"}"), Reply("offline"));
  // The server outlives the test, and a queue left behind could show up in the exact list that the
  // getPrinters test expects. The silent query above comes last because its ^ee stays unread and
  // would be what a further Read(5) returned.
  EXPECT_TRUE(server_->RemoveQueue("SerialZebra"));
}

TEST_F(LabelCupsTest, UsbPrinterStatus) {
  QueueOptions usb;
  // The test attaches no device to this URI. The status comes from what the print server reports:
  // without state reasons set the printer is online, and offline-report turns the same queue
  // offline.
  usb.device_uri = "usb://Zebra/LP2844?serial=42";
  usb.description = "Zebra LP2844";
  ASSERT_TRUE(server_->AddQueue("UsbZebra", usb));
  EXPECT_EQ(Ask("{\"action\":\"getStatus\",\"printerName\":\"UsbZebra\"}"), Reply("online"));
  ASSERT_TRUE(server_->SetStateReasons("UsbZebra", "offline-report"));
  EXPECT_EQ(Ask("{\"action\":\"getStatus\",\"printerName\":\"UsbZebra\"}"), Reply("offline"));
  EXPECT_TRUE(server_->RemoveQueue("UsbZebra"));
}
}  // namespace
