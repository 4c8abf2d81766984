// labelsvc over pipes printing DYMO templates through its label library (liblabels.so on
// Linux, Labels.dll under wine) to a fake network printer behind the DYMO LabelWriter 450
// driver: where each object lands in the raster the printer receives, every linear barcode
// read back from it by zbarimg, and the reply when the library is missing. The same table
// holds both builds to the same places within kToleranceDots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "labelsvc/labels/tests/labelwriter_stream.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/picture_files.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/windows_target.h"

namespace {
using namespace std::chrono_literals;

constexpr char kQueue[] = "DYMO_LabelWriter_450";
constexpr char kSuccessReply[] = "{\"status\":\"success\"}\r\n";
constexpr int kDpi = 300;  // the LabelWriter 450's
// The 1.875 x 0.5 inch template: stock 30346, landscape, 563 x 150 dots.
constexpr int kLabelDotsWide = 563;
constexpr int kLabelDotsHigh = 150;
// Where an object's ink lands may differ from the template's place by this many dots: the
// Linux library rasterises glyphs with cairo and the Windows one with GDI, whose glyph edges
// differ by a dot; and the service measures turned and inverse objects at 288 dpi and places
// them in twips, which print at 300 dpi, so a measured size rounds by up to a dot either way.
constexpr int kToleranceDots = 3;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int Dots(double inches) { return static_cast<int>(inches * kDpi + 0.5); }

struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

Box InkBox(const std::vector<std::string>& view) {
  Box box;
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

std::string Template(const std::string& element) {
  return "<label unit=\"inch\" width=\"1.875\" height=\"0.5\">\r\n" + element + "\r\n</label>\r\n";
}

class DymoProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<PrivateCupsServer>();
    printer_ = std::make_unique<FakePrinter>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    printer_.reset();
  }

  void SetUp() override {
    if (access("/usr/lib/cups/filter/raster2dymolw", X_OK) != 0) {
      GTEST_SKIP() << "printer-driver-dymo is not installed";
    }
    ASSERT_TRUE(server_->ok());
    const std::string host = "-h '" + server_->socket_path() + "' ";
    ASSERT_EQ(std::system(("lpadmin " + host + "-p " + kQueue + " -E -v " + printer_->uri() +
                           " -m dymo:0/cups/model/lw450.ppd -o cupsSNMPSupplies=false && "
                           "cupsenable " +
                           host + kQueue + " && cupsaccept " + host + kQueue + " >/dev/null 2>&1")
                              .c_str()),
              0);
  }

  std::string Print(ServiceProcess& service, const std::string& element,
                    const std::string& rest = "") {
    static int printed = 0;
    const std::string path = dir_.File("label" + std::to_string(++printed) + ".xml");
    WriteFileOrDie(path, Template(element));
    service.Write("{\"printerName\":\"" + std::string(kQueue) + "\",\"template\":\"" + path +
                  "\",\"print\":\"1\"" + rest + "}\r\n");
    return service.ReadLine(90s);
  }

  // The label's dots as drawn, from the next job the printer receives.
  std::vector<std::string> NextLabel() {
    return LabelView(LabelDots(printer_->WaitJob(90s)), true, kLabelDotsWide, kLabelDotsHigh);
  }

  inline static std::unique_ptr<PrivateCupsServer> server_;
  inline static std::unique_ptr<FakePrinter> printer_;
  TempDir dir_;
};

// Which corner of the ink's box the template's (x, y) names.
enum class Anchor { kTopLeft, kBottomLeft, kBottomRight };

struct PlacementCase {
  const char* what;
  const char* element;
  double x, y;  // inches, the element's x and y
  Anchor anchor;
};

// A turned text is placed by its measured size so that it grows away from (x, y): up for 90
// (and 270, printed as 90), up and left for 180. An inverse text is its black box.
constexpr PlacementCase kPlacements[] = {
    {"text 0", "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"DejaVu Sans 10\"/>", 0.3, 0.15,
     Anchor::kTopLeft},
    {"bold text 0", "<text id=\"t\" x=\"0.5\" y=\"0.2\" font=\"DejaVu Sans Bold 12\"/>", 0.5, 0.2,
     Anchor::kTopLeft},
    {"text 90", "<text id=\"t\" x=\"0.4\" y=\"0.42\" font=\"DejaVu Sans 10\" orientation=\"90\"/>",
     0.4, 0.42, Anchor::kBottomLeft},
    {"text 180", "<text id=\"t\" x=\"1.2\" y=\"0.4\" font=\"DejaVu Sans 10\" orientation=\"180\"/>",
     1.2, 0.4, Anchor::kBottomRight},
    {"text 270",
     "<text id=\"t\" x=\"0.4\" y=\"0.42\" font=\"DejaVu Sans 10\" orientation=\"270\"/>", 0.4, 0.42,
     Anchor::kBottomLeft},
    {"inverse text", "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"DejaVu Sans 10\" inverse=\"R\"/>",
     0.3, 0.15, Anchor::kTopLeft},
    {"barcode",
     "<barcode id=\"t\" code=\"Code128-B\" x=\"0.3\" y=\"0.15\" height=\"0.1\" "
     "narrow=\"0.01\" humen=\"N\"/>",
     0.3, 0.15, Anchor::kTopLeft},
    // The human-readable line below the bars, centred, narrower than them.
    {"barcode with its text",
     "<barcode id=\"t\" code=\"Code128-B\" x=\"0.3\" y=\"0.1\" height=\"0.1\" "
     "narrow=\"0.01\" humen=\"B\"/>",
     0.3, 0.1, Anchor::kTopLeft},
};

TEST_F(DymoProcessTest, ObjectsLandWhereTheTemplatePutsThem) {
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Print(*service, c.element, ",\"name\":\"t\",\"value\":\"Hi 42\""), kSuccessReply);
    const Box box = InkBox(NextLabel());
    ASSERT_FALSE(box.empty());
    const int x = c.anchor == Anchor::kBottomRight ? box.right + 1 : box.left;
    const int y = c.anchor == Anchor::kTopLeft ? box.top : box.bottom + 1;
    EXPECT_NEAR(x, Dots(c.x), kToleranceDots);
    EXPECT_NEAR(y, Dots(c.y), kToleranceDots);
    // The text is as large on both platforms: "Hi 42" at 10 points is about 0.3 inch long.
    if (std::string(c.what).starts_with("text")) {
      const bool turned = c.anchor == Anchor::kBottomLeft;
      const int length = turned ? box.bottom - box.top + 1 : box.right - box.left + 1;
      EXPECT_NEAR(length, Dots(0.3), Dots(0.05));
    }
  }
  EXPECT_TRUE(printer_->TakeJobs().empty());
}

// The service finds the label's extent in its measuring drawing by the first all-black row
// and column, so a label with a black line across its whole width must still measure as a
// whole: the turned text below it lands where it would without the line.
TEST_F(DymoProcessTest, AFullWidthLineDoesNotCutTheMeasuredLabel) {
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(Print(*service,
                  "<line startX=\"0\" startY=\"0.1\" endX=\"1.875\" endY=\"0.1\" "
                  "thickness=\"0.03\"/>\r\n"
                  "<text id=\"t\" x=\"0.4\" y=\"0.42\" font=\"DejaVu Sans 10\" "
                  "orientation=\"90\"/>",
                  ",\"name\":\"t\",\"value\":\"Hi 42\""),
            kSuccessReply);
  std::vector<std::string> view = NextLabel();
  // The text alone: the rows below the line.
  for (int y = 0; y < Dots(0.2); ++y) view[y].assign(view[y].size(), '0');
  const Box box = InkBox(view);
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.left, Dots(0.4), kToleranceDots);
  EXPECT_NEAR(box.bottom + 1, Dots(0.42), kToleranceDots);
}

struct Symbology {
  const char* code;  // the template's barcode type
  const char* data;
  const char* read;  // what zbarimg reads: the data, with the check digits the symbology adds
};

// Every linear symbology of the DYMO path, at the narrowest bar width (0.01 inch: 3 dots).
constexpr Symbology kSymbologies[] = {
    {"Code39", "ABC-12", "ABC-12"},          {"Code39-C", "ABC12", "ABC12-"},
    {"Code128-ABC", "DYMO-42", "DYMO-42"},   {"Code128-A", "ABC123", "ABC123"},
    {"Code128-B", "Dymo-42", "Dymo-42"},     {"Code128-C", "123456", "123456"},
    {"UPCA", "01234567890", "012345678905"}, {"UPCE", "0123456", "01234565"},
    {"EAN8", "1234567", "12345670"},         {"EAN13", "123456789012", "1234567890128"},
    {"Codabar", "A12345B", "A12345B"},
};

TEST_F(DymoProcessTest, EveryLinearBarcodeScansFromTheReceivedRaster) {
  if (std::system("command -v zbarimg >/dev/null") != 0) GTEST_SKIP() << "no zbarimg";
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  for (const Symbology& s : kSymbologies) {
    SCOPED_TRACE(s.code);
    ASSERT_EQ(Print(*service,
                    "<barcode id=\"c\" code=\"" + std::string(s.code) +
                        "\" x=\"0.15\" y=\"0.15\" height=\"0.15\" narrow=\"0.01\" humen=\"N\"/>",
                    ",\"name\":\"c\",\"value\":\"" + std::string(s.data) + "\""),
              kSuccessReply);
    const std::vector<std::string> view = NextLabel();
    const Box box = InkBox(view);
    EXPECT_NEAR(box.left, Dots(0.15), kToleranceDots);
    EXPECT_NEAR(box.top, Dots(0.15), kToleranceDots);
    const std::string pbm = dir_.File("code.pbm");
    WriteFileOrDie(pbm, PbmOf(view));
    // UPC-A and UPC-E enabled as themselves (zbarimg otherwise reports them as EAN-13).
    const std::string out = dir_.File("code.txt");
    std::system(
        ("zbarimg -q --raw -Supca.enable -Supce.enable '" + pbm + "' >'" + out + "'").c_str());
    EXPECT_EQ(ReadFile(out), std::string(s.read) + "\n");
  }
}

struct StockCase {
  double width, height;  // the template's size, inches
  const char* stock;
  bool landscape;  // the label is fed turned
  int length;      // the stock's length in lines at 300 dpi
};

// The stock nearest the template's size, in the orientation that fits it: the label is as
// long as that stock, and its objects are where the template puts them.
constexpr StockCase kStockCases[] = {
    {1.875, 0.5, "30346", true, 562},
    {0.5, 1.875, "30346", false, 562},
    {3.5, 1.1, "30252", true, 1050},
    {2.125, 1, "11352", true, 637},
};

TEST_F(DymoProcessTest, TheNearestStockIsPrintedInItsFeedDirection) {
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  for (const StockCase& c : kStockCases) {
    SCOPED_TRACE(std::string(c.stock) + (c.landscape ? " landscape" : " portrait"));
    const std::string path = dir_.File("stock.xml");
    WriteFileOrDie(path, "<label unit=\"inch\" width=\"" + std::to_string(c.width) +
                             "\" height=\"" + std::to_string(c.height) +
                             "\">\r\n<rect startX=\"0.2\" startY=\"0.25\" endX=\"0.4\" "
                             "endY=\"0.35\"/>\r\n</label>\r\n");
    service->Write("{\"printerName\":\"" + std::string(kQueue) + "\",\"template\":\"" + path +
                   "\",\"print\":\"1\"}\r\n");
    ASSERT_EQ(service->ReadLine(90s), kSuccessReply);
    const std::string job = printer_->WaitJob(90s);
    // The driver feeds the stock's length: on Linux the page is the label's own size; on
    // Windows it is the driver's paper for that stock, which the PPD may size a little
    // differently (11352: 154 points, 4 lines more than its 2.125 inches).
    const std::vector<int> lengths = LabelLengths(job);
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], c.length, 5);
    const Box box = InkBox(LabelView(LabelDots(job), c.landscape, Dots(c.width), Dots(c.height)));
    EXPECT_NEAR(box.left, Dots(0.2), kToleranceDots);
    EXPECT_NEAR(box.top, Dots(0.25), kToleranceDots);
    EXPECT_NEAR(box.right + 1, Dots(0.4), kToleranceDots);
    EXPECT_NEAR(box.bottom + 1, Dots(0.35), kToleranceDots);
  }
}

// A numeric font is the Fonts.ini entry of that number, printed as that font text is; a
// number without an entry is 217 and prints nothing. A PNG picture prints the dots of the
// same BMP.
TEST_F(DymoProcessTest, FontsIniFontsAndPictures) {
  auto service = ServiceProcess::Start(BinPath("labelsvc"), dir_.path());
  ASSERT_NE(service, nullptr);
  const std::string value = ",\"name\":\"t\",\"value\":\"Fonts 3\"";
  ASSERT_EQ(Print(*service, "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"3\"/>", value),
            kSuccessReply);
  const std::vector<std::string> numeric = NextLabel();
  ASSERT_EQ(
      Print(*service, "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"DejaVu Sans Mono 10\"/>", value),
      kSuccessReply);
  EXPECT_EQ(NextLabel(), numeric);
  EXPECT_FALSE(InkBox(numeric).empty());
  EXPECT_EQ(Print(*service, "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"9\"/>", value),
            "{\"status\":\"Error: 0x000D9 Fonts.ini not found\"}\r\n");

  // A 40 x 20 logo: a black frame two pixels wide around a grey-free checkerboard.
  std::vector<std::string> rows(20, std::string(40, '0'));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool frame = x < 2 || y < 2 || x >= 38 || y >= 18;
      if (frame || ((x / 4 + y / 4) % 2 == 0)) rows[y][x] = '1';
    }
  }
  const TestPixels logo = TestPixels::FromRows(rows);
  WriteFileOrDie(dir_.File("logo.bmp"), EncodeBmp(logo, 1));
  WriteFileOrDie(dir_.File("logo.png"), EncodePng(logo));
  std::vector<std::vector<std::string>> views;
  for (const char* file : {"logo.bmp", "logo.png"}) {
    ASSERT_EQ(Print(*service, "<pic id=\"p\" x=\"0.3\" y=\"0.15\"/>",
                    ",\"name\":\"p\",\"value\":\"" + dir_.File(file) + "\""),
              kSuccessReply)
        << file;
    views.push_back(NextLabel());
  }
  EXPECT_EQ(views[1], views[0]);
  const Box box = InkBox(views[0]);
  EXPECT_NEAR(box.left, Dots(0.3), kToleranceDots);
  EXPECT_NEAR(box.top, Dots(0.15), kToleranceDots);
  EXPECT_TRUE(printer_->TakeJobs().empty());
}

// Without the label library beside the program a DYMO label is refused with 214 and nothing
// is printed.
TEST_F(DymoProcessTest, AMissingLibraryGives214) {
  const std::string program = BinPath("labelsvc");
  const std::string copy = dir_.File(std::filesystem::path(program).filename().string());
  std::filesystem::copy_file(program, copy);
  auto service = ServiceProcess::Start(copy, dir_.path());
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(Print(*service, "<text id=\"t\" x=\"0.3\" y=\"0.15\" font=\"DejaVu Sans 10\"/>"),
            "{\"status\":\"Error: 0x000D6 labels.dll not found\"}\r\n");
  service->CloseInput();
  EXPECT_EQ(service->WaitExit(10s), 0);
  EXPECT_TRUE(printer_->TakeJobs().empty());
}

}  // namespace
