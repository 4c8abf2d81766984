#include "labelsvc/commands.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "labelsvc/dymo_library.h"
#include "labelsvc/dymo_output.h"
#include "labelsvc/printer_maintenance.h"
#include "labelsvc/result_codes.h"
#include "tests/fake_serial_ports.h"
#include "tests/fake_spooler.h"
#include "tests/picture_files.h"
#include "tests/test_paths.h"

namespace {
constexpr char kSuccessReply[] = "{\"status\":\"success\"}\r\n";
constexpr char kHeader50x30[] =
    "N\r\nI8,A,001\r\nR0,0\r\nq400\r\nrN\r\nS2\r\nD7\r\nZB\r\nJF\r\nO\r\nf100\r\nLW0,0,0,240\r\n";

std::string Reply(const std::string& status) { return "{\"status\":\"" + status + "\"}\r\n"; }

// Records each DYMO label the service hands over and answers with `result`.
class RecordingDymoOutput final : public DymoOutput {
 public:
  struct Label {
    std::string printer_name;
    std::uint32_t width = 0, height = 0, copies = 0;
    int dpi = 0;
    std::vector<Substitution> rows;
  };

  ResultCode PrintLabel(const DymoLabelJob& job) override {
    const auto rows = job.substitutions->rows();
    labels.push_back(Label{std::string(job.printer_name),
                           job.geometry.width,
                           job.geometry.height,
                           job.copies,
                           job.dpi,
                           {rows.begin(), rows.end()}});
    return result;
  }

  ResultCode result = kSuccess;
  std::vector<Label> labels;
};

// The service with fake platform parts; its replies go to a pipe the fixture reads.
class LabelServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
    writer_ = std::make_unique<ReplyWriter>(pipe_[1]);
    service_ =
        std::make_unique<labelsvc::CommandDispatcher>(spooler_, ports_, *library_output_, *writer_);
    AddPrinter("Zebra", "Zebra GK420d", "Zebra EPL2", 203);
    WriteFileOrDie(TemplatePath(),
                   "<label unit=\"mm\" width=\"50\" height=\"30\">\r\n"
                   "<text id=\"price\" x=\"2\" y=\"3\" font=\"3\"/>\r\n</label>\r\n");
  }
  void TearDown() override {
    service_.reset();
    close(pipe_[0]);
    close(pipe_[1]);
  }

  void AddPrinter(const std::string& name, const std::string& description = "",
                  const std::string& driver = "", int dpi = 0, PortKind kind = PortKind::kNone,
                  const std::string& device = "") {
    PrinterPort port;
    port.kind = kind;
    port.device = device;
    spooler_.AddPrinter(PrinterInfo{name, description, driver, 0, dpi}, port);
  }

  // The jobs of `printer` sent since the last call.
  std::vector<FakeSpooler::Job> NewJobs(const std::string& printer = "Zebra") {
    std::vector<FakeSpooler::Job> all = spooler_.jobs(printer);
    std::size_t& seen = seen_[printer];
    std::vector<FakeSpooler::Job> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  std::string TemplatePath() const { return dir_.File("label.xml"); }

  // Hands `line` to the service and returns every reply line it wrote.
  std::string Send(const std::string& line) {
    std::vector<char> chunk(line.begin(), line.end());
    chunk.push_back('\0');
    service_->Dispatch(chunk.data(), line.size());
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }

  std::string Job(const std::string& lines, unsigned copies) {
    return std::string(kHeader50x30) + lines + "P" + std::to_string(copies) + "\r\n";
  }

  TempDir dir_;
  FakeSpooler spooler_;
  FakeSerialPorts ports_;
  std::map<std::string, std::size_t> seen_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<ReplyWriter> writer_;
  // The label library built beside the tests, as the program uses it.
  std::unique_ptr<DymoOutput> library_output_ = CreateDymoLibraryOutput(ModuleDirPath(""));
  RecordingDymoOutput recorded_output_;
  std::unique_ptr<labelsvc::CommandDispatcher> service_;
};

TEST_F(LabelServiceTest, ThreeLabelRequestPrintsTwoJobsInOrder) {
  EXPECT_EQ(Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
                 "\",\"print\":\"1\",\"name\":\"price\",\"value\":\"1.99\",\"print\":\"2\","
                 "\"name\":\"price\",\"value\":\"2.99\"}\r\n"),
            kSuccessReply);
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].document_name, "Label");
  EXPECT_TRUE(jobs[0].finished);
  EXPECT_EQ(jobs[0].bytes, Job("A16,24,0,3,1,1,N,\"1.99\"\r\n", 1));
  EXPECT_EQ(jobs[1].bytes, Job("A16,24,0,3,1,1,N,\"2.99\"\r\n", 2));
}

TEST_F(LabelServiceTest, RequestOutcomes) {
  const std::string tpl = "\"template\":\"" + TemplatePath() + "\"";
  struct Case {
    std::string request;
    std::string reply;
    std::size_t jobs;
  } cases[] = {
      {"\r\n", kSuccessReply, 0},
      {"", kSuccessReply, 0},
      {"{\"action\":\"fly\"}", kSuccessReply, 0},
      {"{\"printerName\":\"Zebra\"," + tpl + ",\"print\":\"0\"}", kSuccessReply, 0},
      {"{\"printerName\":\"Zebra\",\"template\":\"" + dir_.File("none.xml") + "\",\"print\":\"1\"}",
       Reply("Error: 0x000D8 Template not found"), 0},
      {"{\"printerName\":\"Zebra\"," + tpl + ",\"print\":\"1\"",
       Reply("Error: 0x000C8 Bad JSON format"), 0},
      {"{\"printerName\":\"Zebra\",\"print\":\"1\"}",
       Reply("Error: 0x000CC Param 'template' is absent"), 0},
      {"{\"printerName\":\"\"," + tpl + ",\"print\":\"1\"}",
       Reply("Error: 0x000CD Param 'printerName' is absent"), 0},
      {"{\"printerName\":\"Nobody\"," + tpl + ",\"print\":\"1\"}",
       Reply("Error: 0x10013 No such device"), 0},
      // A template after "print" cancels the pending label.
      {"{\"printerName\":\"Zebra\",\"print\":\"1\"," + tpl + "}", kSuccessReply, 0},
      // Negative or oversized counts would print a wrong number of labels.
      {"{\"printerName\":\"Zebra\"," + tpl + ",\"print\":\"-1\"}",
       Reply("Error: 0x000C8 Bad JSON format"), 0},
      {"{\"printerName\":\"Zebra\"," + tpl + ",\"print\":\"4294967296\"}",
       Reply("Error: 0x000C8 Bad JSON format"), 0},
      // A value longer than its buffer is refused, not cut.
      {"{\"printerName\":\"" + std::string(256, 'Z') + "\"," + tpl + ",\"print\":\"1\"}",
       Reply("Error: 0x000C8 Bad JSON format"), 0},
      {"{\"printerName\":\"Zebra\"," + tpl + ",\"print\":\"1\",\"name\":\"" + std::string(32, 'n') +
           "\",\"value\":\"v\"}",
       Reply("Error: 0x000C8 Bad JSON format"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.request), c.reply) << c.request;
    EXPECT_EQ(NewJobs().size(), c.jobs) << c.request;
  }
}

// A picture whose file is far larger than its header's picture is refused before it is
// read: a 3 GiB file is never taken into memory (which failed as "Unknown error").
TEST_F(LabelServiceTest, PictureFilesLargerThanTheirPictureAreRefusedUnread) {
  const std::string small_bmp = MakeMonoBmp(10, 10, {});
  const std::string png_head("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x0A\0\0\0\x0A\x08\x00", 26);
  const std::string heads[] = {small_bmp, std::string("\x89PNG\r\n\x1A\n", 8), png_head};
  WriteFileOrDie(dir_.File("pic.xml"),
                 "<label unit=\"mm\" width=\"50\" height=\"30\"><pic id=\"logo\"/></label>");
  for (const std::string& head : heads) {
    WriteFileOrDie(dir_.File("huge.bmp"), head);
    ASSERT_EQ(truncate(dir_.File("huge.bmp").c_str(), std::int64_t{3} << 30), 0);
    EXPECT_EQ(
        Send("{\"printerName\":\"Zebra\",\"template\":\"" + dir_.File("pic.xml") +
             "\",\"print\":\"1\",\"name\":\"logo\",\"value\":\"" + dir_.File("huge.bmp") + "\"}"),
        Reply("Error: 0x10016 Invalid argument"))
        << head.size();
    EXPECT_TRUE(NewJobs().empty());
  }
  // The same picture with a little more after it than its pixels prints.
  WriteFileOrDie(dir_.File("tail.bmp"), small_bmp + std::string(1000, '\0'));
  EXPECT_EQ(
      Send("{\"printerName\":\"Zebra\",\"template\":\"" + dir_.File("pic.xml") +
           "\",\"print\":\"1\",\"name\":\"logo\",\"value\":\"" + dir_.File("tail.bmp") + "\"}"),
      kSuccessReply);
  EXPECT_EQ(NewJobs().size(), 1u);
}

TEST_F(LabelServiceTest, TwoObjectsOnOneLineGetTwoReplies) {
  EXPECT_EQ(Send("{\"action\":\"fly\"}{\"template\":\"/no/such\"}\r\n"),
            std::string(kSuccessReply) + Reply("Error: 0x000D8 Template not found"));
}

TEST_F(LabelServiceTest, NamesAndValuesPairByPosition) {
  Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
       "\",\"print\":\"1\",\"name\":\"other\",\"name\":\"price\",\"value\":\"5\"}");
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, Job("A16,24,0,3,1,1,N,\"5\"\r\n", 1));
  // A value without its name does not take a name from an earlier label.
  Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
       "\",\"print\":\"1\",\"value\":\"6\"}");
  jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, Job("A16,24,0,3,1,1,N,\"price\"\r\n", 1));
}

TEST_F(LabelServiceTest, BackslashKeptOnlyAfterPrint) {
  WriteFileOrDie(dir_.File("a\"b.xml"),
                 "<l unit=\"dot\" width=\"8\" height=\"8\"><text id=\"p\"/>");
  Send("{\"printerName\":\"Zebra\",\"template\":\"" + dir_.File("a\\\"b.xml") +
       "\",\"print\":\"1\",\"name\":\"p\",\"value\":\"say \\\"hi\\\"\"}");
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].bytes.find("A0,0,0,,1,1,N,\"say \\\"hi\\\"\"\r\n") != std::string::npos)
      << jobs[0].bytes;
}

TEST_F(LabelServiceTest, BackslashKeptOnlyWhileALabelIsPending) {
  // A template after "print" closes the label: the printer name after it drops its
  // backslash again ("Zeb\ra" names Zebra); the label opened after it keeps its escapes.
  const std::string tpl = "\"template\":\"" + TemplatePath() + "\"";
  EXPECT_EQ(Send("{" + tpl + ",\"print\":\"1\"," + tpl +
                 ",\"printerName\":\"Zeb\\ra\",\"print\":\"1\",\"name\":\"price\","
                 "\"value\":\"a\\tb\"}"),
            kSuccessReply);
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, Job("A16,24,0,3,1,1,N,\"a\\tb\"\r\n", 1));
  // "print" 0 closes the label as well (after printing the pending one): the template path
  // after it drops its backslash ("la\\bel.xml" names label.xml).
  const std::string escaped_path = dir_.File("la\\bel.xml");
  EXPECT_EQ(Send("{\"printerName\":\"Zebra\"," + tpl +
                 ",\"print\":\"1\",\"print\":\"0\","
                 "\"template\":\"" +
                 escaped_path + "\",\"print\":\"3\"}"),
            kSuccessReply);
  jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].bytes, Job("A16,24,0,3,1,1,N,\"price\"\r\n", 1));
  EXPECT_EQ(jobs[1].bytes, Job("A16,24,0,3,1,1,N,\"price\"\r\n", 3));
}

TEST_F(LabelServiceTest, LabelJobOpensThePrinterOnce) {
  EXPECT_EQ(Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
                 "\",\"print\":\"1\",\"print\":\"2\"}"),
            kSuccessReply);
  std::vector<std::string> calls = spooler_.calls();
  const std::vector<std::string> one_job = {
      "OpenPrinter Zebra",
      "GetInfo Zebra",
      "StartDoc Zebra Label",
      "StartPage Zebra",
      "Write Zebra " + std::to_string(Job("A16,24,0,3,1,1,N,\"price\"\r\n", 1).size()),
      "EndPage Zebra",
      "EndDoc Zebra",
      "ClosePrinter Zebra"};
  std::vector<std::string> expected = one_job;
  expected.insert(expected.end(), one_job.begin(), one_job.end());
  EXPECT_EQ(calls, expected);
  // A failing bracket call ends the job; the printer is still closed once.
  spooler_.FailCall(4, OsError(EIO));  // StartPage
  EXPECT_EQ(
      Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() + "\",\"print\":\"1\"}"),
      Reply("Error: 0x10005 Input/output error"));
  calls = spooler_.calls();
  EXPECT_EQ(std::vector<std::string>(calls.end() - 5, calls.end()),
            (std::vector<std::string>{"OpenPrinter Zebra", "GetInfo Zebra", "StartDoc Zebra Label",
                                      "StartPage Zebra", "ClosePrinter Zebra"}));
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_FALSE(jobs[2].finished);
  EXPECT_TRUE(jobs[2].cancelled);
}

TEST_F(LabelServiceTest, MoreThan128SubstitutionsAreRefused) {
  std::string rows;
  for (int i = 0; i < 129; ++i) rows += ",\"name\":\"n" + std::to_string(i) + "\",\"value\":\"v\"";
  EXPECT_EQ(Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
                 "\",\"print\":\"1\"" + rows + "}"),
            Reply("Error: 0x000C8 Bad JSON format"));
  EXPECT_TRUE(NewJobs().empty());
  rows.clear();
  for (int i = 0; i < 128; ++i) rows += ",\"name\":\"n" + std::to_string(i) + "\",\"value\":\"v\"";
  EXPECT_EQ(Send("{\"printerName\":\"Zebra\",\"template\":\"" + TemplatePath() +
                 "\",\"print\":\"1\"" + rows + "}"),
            kSuccessReply);
}

TEST_F(LabelServiceTest, GetPrintersListsLabelPrinters) {
  AddPrinter("Office", "HP LaserJet");
  AddPrinter("Shelf", "ZDesigner GK420d");
  AddPrinter("DYMO_LW450", "");
  AddPrinter("zebra-lower", "zebra");
  AddPrinter("Odd\"Zebra", "");
  // In the spooler's order (by name).
  EXPECT_EQ(Send("{\"action\":\"getPrinters\"}"),
            "{\"status\":\"success\",\"devices\":[{\"name\":\"DYMO_LW450\"},"
            "{\"name\":\"Odd\\\"Zebra\"},{\"name\":\"Shelf\"},{\"name\":\"Zebra\"}]}\r\n");
  // A later failure in the same request still answers with the list.
  EXPECT_TRUE(Send("{\"action\":\"getPrinters\",\"template\":\"/none\"}")
                  .starts_with("{\"status\":\"success\",\"devices\":["));
  spooler_.FailCall(1, OsError(EIO));
  EXPECT_EQ(Send("{\"action\":\"getPrinters\"}"), Reply("Error: 0x10005 Input/output error"));
}

TEST_F(LabelServiceTest, GetPrintersWithoutLabelPrinters) {
  FakeSpooler office;
  office.AddPrinter(PrinterInfo{"Office", "HP LaserJet", "", 0, 0});
  labelsvc::CommandDispatcher service(office, ports_, *library_output_, *writer_);
  char line[] = "{\"action\":\"getPrinters\"}";
  service.Dispatch(line, sizeof line - 1);
  char buf[256];
  ssize_t n = read(pipe_[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "{\"status\":\"success\",\"devices\":[]}\r\n");
}

TEST_F(LabelServiceTest, SetPaperAndCalibrate) {
  struct Case {
    std::string pairs;
    std::string reply;
    std::string sent;
  } cases[] = {
      {"\"paperType\":\"continuous\"", kSuccessReply, "Q0,0\r\n"},
      {"\"paperType\":\"label\"", kSuccessReply, "Q0,1\r\n"},
      {"\"paperType\":\"blackLine\"", kSuccessReply, "Q0,B1\r\n"},
      {"\"paperType\":\"blackLine\",\"thickness\":24", kSuccessReply, "Q0,B24\r\n"},
      {"\"thickness\":\" 24\",\"paperType\":\"blackLine\"", kSuccessReply, "Q0,B24\r\n"},
      {"\"paperType\":\"Label\"",
       Reply("Error: 0x000D4 Param 'paperType' is incorrect, must be 'continuous' or 'label' or "
             "'blackLine'."),
       ""},
      {"\"paperType\":\"blackLine\",\"thickness\":\"-3\"", Reply("Error: 0x000C8 Bad JSON format"),
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send("{\"action\":\"setPaper\",\"printerName\":\"Zebra\"," + c.pairs + "}"), c.reply)
        << c.pairs;
    std::vector<FakeSpooler::Job> jobs = NewJobs();
    if (c.sent.empty()) {
      EXPECT_TRUE(jobs.empty());
    } else {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].document_name, "SetPaper");
      EXPECT_EQ(jobs[0].bytes, c.sent);
    }
  }
  EXPECT_EQ(Send("{\"action\":\"calibrate\",\"printerName\":\"Zebra\"}"), kSuccessReply);
  std::vector<FakeSpooler::Job> jobs = NewJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document_name, "Calibrate");
  EXPECT_EQ(jobs[0].bytes, "xa\r\n");
  EXPECT_EQ(Send("{\"action\":\"calibrate\"}"), Reply("Error: 0x10013 No such device"));
}

TEST_F(LabelServiceTest, GetStatusByPortKind) {
  AddPrinter("UsbOn", "", "", 0, PortKind::kUsb);
  AddPrinter("UsbOff", "", "", 0, PortKind::kUsb);
  spooler_.SetStatus("UsbOff", 0, false);
  AddPrinter("Lpt", "", "", 0, PortKind::kLpt);
  AddPrinter("Com", "", "", 0, PortKind::kCom, "/dev/ttyFAKE");
  AddPrinter("ComGone", "", "", 0, PortKind::kCom, "/dev/ttyGONE");
  FakeDevice& device = ports_.Add("/dev/ttyFAKE");
  device.respond = [](const std::string&) { return std::vector<std::string>{"07\r\n"}; };
  struct Case {
    std::string printer;
    std::string reply;
  } cases[] = {
      {"UsbOn", Reply("online")},
      {"UsbOff", Reply("offline")},
      {"Lpt", Reply(std::string(kParallelPortStatus))},
      {"Com", Reply("Paper or Ribbon Empty")},
      {"ComGone", Reply("Error: 0x10002 No such file or directory")},
      {"Zebra", Reply("Error: 0x000D5 Unknown type of printer")},
      {"Nobody", Reply("Error: 0x10013 No such device")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send("{\"action\":\"getStatus\",\"printerName\":\"" + c.printer + "\"}"), c.reply)
        << c.printer;
  }
  EXPECT_EQ(device.written, "^ee\r\n");
  EXPECT_EQ(device.timeouts.read_interval, 10u);
  EXPECT_EQ(device.timeouts.read_total_multiplier, 10u);
  EXPECT_EQ(device.timeouts.read_total_constant, 10u);
  EXPECT_EQ(device.timeouts.write_total_multiplier, 10u);
  EXPECT_EQ(device.timeouts.write_total_constant, 10u);
}

TEST(SerialStatusTextTest, AnswersMapThroughTheStatusTable) {
  struct Case {
    std::string answer;
    std::string text;
  } cases[] = {
      {"00\r\n", "online"},
      {"07\r\n", "Paper or Ribbon Empty"},
      {"84\r\n", "Excessive Media Feeding"},
      {"99\r\n", "Unknown status: 99"},
      {" 7\r\n", "Paper or Ribbon Empty"},
      {"07\r", "offline"},
      {"007\r\n", "offline"},
      {"", "offline"},
      // Four bytes without a code are no status answer, never "online".
      {"\r\n\r\n", "offline"},
      {"OK\r\n", "offline"},
      {"-7\r\n", "offline"},
      {"    ", "offline"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialStatusText(c.answer), c.text) << c.answer;
}

TEST_F(LabelServiceTest, DymoPrinterUsesTheDymoOutput) {
  AddPrinter("Shelf", "", "DYMO LabelWriter 450", 300);
  // The label library is built beside the tests: the label is made and handed to a print
  // server that cannot be reached, and that failure is the reply.
  const char* saved = getenv("CUPS_SERVER");
  std::string previous = saved ? saved : "";
  setenv("CUPS_SERVER", dir_.File("no-cupsd.sock").c_str(), 1);
  cupsSetServer(nullptr);  // libcups caches the server per thread
  EXPECT_EQ(
      Send("{\"printerName\":\"Shelf\",\"template\":\"" + TemplatePath() + "\",\"print\":\"1\"}"),
      Reply("Error: 0x10005 Input/output error"));
  if (saved) {
    setenv("CUPS_SERVER", previous.c_str(), 1);
  } else {
    unsetenv("CUPS_SERVER");
  }
  cupsSetServer(nullptr);
  // The root is read first: its errors come before the library's.
  WriteFileOrDie(dir_.File("bad.xml"), "<label width=\"1\" height=\"1\">");
  EXPECT_EQ(Send("{\"printerName\":\"Shelf\",\"template\":\"" + dir_.File("bad.xml") +
                 "\",\"print\":\"1\"}"),
            Reply("Error: 0x000CA Param 'unit' in Template is absent"));
  EXPECT_TRUE(NewJobs("Shelf").empty());
}
TEST_F(LabelServiceTest, DymoLabelsReachTheOutputAsTheRequestSentThem) {
  AddPrinter("Shelf", "", "DYMO LabelWriter 450", 0);  // reports no resolution
  service_ =
      std::make_unique<labelsvc::CommandDispatcher>(spooler_, ports_, recorded_output_, *writer_);
  const std::string request = "{\"printerName\":\"Shelf\",\"template\":\"" + TemplatePath() +
                              "\",\"print\":\"1\",\"name\":\"price\",\"value\":\"1\\\"99\","
                              "\"print\":\"3\",\"name\":\"price\",\"value\":\"2.99\"}";
  EXPECT_EQ(Send(request), kSuccessReply);
  // 50 x 30 mm in twips, the missing resolution read as 203 dpi, and the escape kept for
  // the output to remove.
  ASSERT_EQ(recorded_output_.labels.size(), 2u);
  const RecordingDymoOutput::Label& first = recorded_output_.labels[0];
  EXPECT_EQ(first.printer_name, "Shelf");
  EXPECT_EQ(first.width, 2835u);
  EXPECT_EQ(first.height, 1701u);
  EXPECT_EQ(first.dpi, 203);
  EXPECT_EQ(first.copies, 1u);
  ASSERT_EQ(first.rows.size(), 1u);
  EXPECT_EQ(first.rows[0].name, "price");
  EXPECT_EQ(first.rows[0].value, "1\\\"99");
  const RecordingDymoOutput::Label& second = recorded_output_.labels[1];
  EXPECT_EQ(second.copies, 3u);
  ASSERT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(second.rows[0].value, "2.99");
  EXPECT_TRUE(NewJobs("Shelf").empty());

  // The output's failure is the reply, and the request's later label is not tried.
  recorded_output_.result = labelsvc::kLabelsLibraryMissing;
  EXPECT_EQ(Send(request), Reply("Error: 0x000D6 labels.dll not found"));
  EXPECT_EQ(recorded_output_.labels.size(), 3u);
}
}  // namespace
