// The command loop against fake devices: reply forms, claims, the device list, jobs.
#include "periphsvc/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/main_loop.h"
#include "periphsvc/tests/fake_network.h"
#include "tests/fake_serial_ports.h"
#include "tests/fake_spooler.h"
#include "tests/picture_files.h"
#include "tests/test_paths.h"

namespace {

using namespace std::string_literals;
using periphsvc::CommandDispatcher;

// The spooler calls that open and end things, without the queries and the bracket's
// inner calls.
std::vector<std::string> Bracket(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    for (const char* kind : {"OpenPrinter ", "StartDoc ", "EndDoc ", "ClosePrinter "}) {
      if (call.starts_with(kind)) kept.push_back(call);
    }
  }
  return kept;
}

// Every reply line of one chunk, as the service writes them.
std::string AskService(CommandDispatcher& service, std::string text) {
  std::string replies;
  ForEachRequestObject(text.data(), [&](std::size_t start) {
    std::size_t next = start;
    replies += service.AnswerObject(text.data(), start, &next);
    return next;
  });
  return replies;
}

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    WriteFileOrDie(dir_.File("EpsonPrn.dat"), "[Main]\nInit=1B 40\n");
    WriteFileOrDie(dir_.File("DefaultPrn.dat"), "[Main]\nInit=1b 74 00\n");
    spooler_.AddPrinter({"Kitchen", "", "EPSON TM-T20", 800, 180});
    spooler_.AddPrinter({"Till", "", "Star", 800, 203});
    // The port as another program left it: everything differs from what a display needs.
    FakeDevice& display = ports_.Add(3);
    display.description = "Customer Display";
    display.settings = {1200, 7, Parity::kEven, StopBits::kTwo, true, true, true, false, false};
    connections_.RefreshDevices();
  }

  std::string Ask(std::string text) { return AskService(service_, std::move(text)); }

  TempDir dir_;
  FakeSpooler spooler_;
  FakeSerialPorts ports_;
  DeviceTable table_;
  FakeConnector connector_;
  DeviceConnections connections_{table_, spooler_, ports_, connector_, dir_.path()};
  CustomerDisplay display_{connections_};
  ReplyWriter writer_{-1};
  CommandDispatcher service_{connections_, display_, writer_};
};

TEST_F(ServiceTest, ChunkFormsAndActions) {
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"", "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"\"}\r\n"},
      {"x{\"action\":\"labelPrint\",\"mid\":\"1\"}",
       "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"\"}\r\n"
       "{\"status\":\"success\",\"mid\":\"1\"}\r\n"},
      {"{\"mid\":\"2\"}", "{\"status\": \"Error: 0x00002 Bad command\",\"mid\":\"2\"}\r\n"},
      {"{\"action\":\"fly\",\"mid\":\"3\"}",
       "{\"status\": \"Error: 0x00002 Bad command\",\"mid\":\"3\"}\r\n"},
      {"{\"action\":\"labelPrint\",\"mid\":\"4\"",
       "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"4\"}\r\n"},
      {"{\"action\":\"labelPrint\"}\r\n{\"action\":\"labelPrint\",\"mid\":\"b\"}\r\n",
       "{\"status\":\"success\",\"mid\":\"\"}\r\n{\"status\":\"success\",\"mid\":\"b\"}\r\n"},
      {"{\"action\":\"drawerState\",\"devices\":\"Kitchen\",\"mid\":\"5\"}",
       "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"5\"}\r\n"},
      {"{\"action\":\"printerState\",\"devices\":\"Nowhere\",\"mid\":\"6\"}",
       "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"6\"}\r\n"},
      {"{\"action\":\"printerState\",\"devices\":\"COM3\",\"mid\":\"7\"}",
       "{\"status\":\"success\",\"state\":\"\",\"mid\":\"7\"}\r\n"},
      {"{\"action\":\"labelPrint\",\"mid\":\"q\\\"\\\\\"}",
       "{\"status\":\"success\",\"mid\":\"q\\\"\\\\\"}\r\n"},
      // A value longer than its buffer is refused, not cut.
      {"{\"action\":\"labelPrint\",\"mid\":\"" + std::string(300, 'm') + "\"}",
       "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"\"}\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.request), c.reply) << c.request;
}

TEST_F(ServiceTest, ClaimListsEachDeviceWithItsOwnResult) {
  EXPECT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":[\"Kitchen\",\"Nope\",\"COM3\"],"
                "\"mid\":\"M\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"Kitchen\",\"claimed\":true},"
            "{\"id\":\"Nope\",\"claimed\":false,\"error\":\"Error: 0x0000A Unknown device\"},"
            "{\"id\":\"COM3\",\"claimed\":true}],\"mid\":\"M\"}\r\n");
  EXPECT_TRUE(ports_.device(3).open);
  // A display another program holds cannot be claimed, and the text says why.
  FakeDevice& other = ports_.Add(9);
  other.description = "Other";
  other.held_elsewhere = true;
  connections_.RefreshDevices();
  EXPECT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":\"COM9\",\"mid\":\"N\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM9\",\"claimed\":false,"
            "\"error\":\"Error: 0x10010 Device or resource busy\"}],\"mid\":\"N\"}\r\n");
}

TEST_F(ServiceTest, ReleaseStopsAtUnknownDevice) {
  ASSERT_NE(Ask("{\"action\":\"claimDevices\",\"devices\":[\"Kitchen\",\"COM3\"]}"), "");
  EXPECT_EQ(Ask("{\"action\":\"releaseDevices\",\"devices\":[\"Kitchen\",\"Nope\",\"COM3\"],"
                "\"mid\":\"R\"}"),
            "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"R\"}\r\n");
  EXPECT_TRUE(ports_.device(3).open);  // after the unknown one: still held
  EXPECT_EQ(Ask("{\"action\":\"releaseDevices\",\"devices\":\"COM3\",\"mid\":\"S\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"COM3\",\"claimed\":false}],"
            "\"mid\":\"S\"}\r\n");
  EXPECT_FALSE(ports_.device(3).open);
}

TEST_F(ServiceTest, DeviceListKeepsClaimedDevicesAndReusesStaleSlots) {
  spooler_.SetStatus("Till", 1);  // paused
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"1\"}"),
            "{\"status\":\"success\",\"devices\":["
            "{\"name\":\"Kitchen\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T20\","
            "\"claimed\":false,\"state\":\"ready\"},"
            "{\"name\":\"Till\",\"type\":\"POSPrinter\",\"desc\":\"Star\","
            "\"claimed\":false,\"state\":\"paused\"},"
            "{\"name\":\"COM3\",\"type\":\"LineDisplay\",\"desc\":\"Customer Display \","
            "\"claimed\":false}],\"mid\":\"1\"}\r\n");
  ASSERT_NE(Ask("{\"action\":\"claimDevices\",\"devices\":\"Till\"}"), "");
  // Kitchen and Till leave the spooler: Till stays listed while claimed, but is no
  // longer found by name, and its open handle now reports that it is gone.
  spooler_.RemovePrinter("Kitchen");
  spooler_.RemovePrinter("Till");
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"2\"}"),
            "{\"status\":\"success\",\"devices\":["
            "{\"name\":\"Till\",\"type\":\"POSPrinter\",\"desc\":\"Star\","
            "\"claimed\":true,\"state\":\"Error: 0x10013 No such device\"},"
            "{\"name\":\"COM3\",\"type\":\"LineDisplay\",\"desc\":\"Customer Display \","
            "\"claimed\":false}],\"mid\":\"2\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"claimDevices\",\"devices\":\"Till\",\"mid\":\"3\"}"),
            "{\"status\":\"success\",\"devices\":[{\"id\":\"Till\",\"claimed\":false,"
            "\"error\":\"Error: 0x0000A Unknown device\"}],\"mid\":\"3\"}\r\n");
  // After two enumerations without them, an unclaimed slot takes a new device; the
  // claimed one keeps its slot.
  spooler_.AddPrinter({"Bar", "", "Star", 0, 0});
  connections_.RefreshDevices();
  EXPECT_EQ(table_.count(), 3u);
  {
    MutexLock lock(table_.at(0).mutex);
    EXPECT_EQ(table_.at(0).name, "Bar");
  }
  {
    MutexLock lock(table_.at(1).mutex);
    EXPECT_EQ(table_.at(1).name, "Till");
  }
}

TEST_F(ServiceTest, AFullTableKeepsItsDevicesAndLeavesTheNewcomerOut) {
  // With Kitchen, Till and COM3, 61 more printers fill the table's 64 records.
  std::string entries =
      "{\"name\":\"Kitchen\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T20\","
      "\"claimed\":false,\"state\":\"ready\"},"
      "{\"name\":\"Till\",\"type\":\"POSPrinter\",\"desc\":\"Star\","
      "\"claimed\":false,\"state\":\"ready\"},"
      "{\"name\":\"COM3\",\"type\":\"LineDisplay\",\"desc\":\"Customer Display \","
      "\"claimed\":false}";
  for (int i = 0; i < 61; ++i) {
    const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
    spooler_.AddPrinter({name, "", "Star", 0, 0});
    entries += ",{\"name\":\"" + name +
               "\",\"type\":\"POSPrinter\",\"desc\":\"Star\",\"claimed\":false,"
               "\"state\":\"ready\"}";
  }
  const std::string list =
      "{\"status\":\"success\",\"devices\":[" + entries + "],\"mid\":\"g\"}\r\n";
  ASSERT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"), list);
  ASSERT_EQ(table_.count(), DeviceTable::kCapacity);
  // A newcomer whose name sorts first finds no slot: the listed devices stay as they are.
  spooler_.AddPrinter({"A0", "", "Star", 0, 0});
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"), list);
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"), list);
  // Nor does it take the slot of a listed printer that two failed listings left stale.
  spooler_.FailCall(1, OsError(EIO));
  connections_.RefreshDevices();
  spooler_.FailCall(1, OsError(EIO));
  connections_.RefreshDevices();
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"g\"}"), list);
  // The last printer is still usable; the newcomer is not known.
  EXPECT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":\"P60\",\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"mid\":\"d\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":\"A0\",\"mid\":\"d\"}"),
            "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"d\"}\r\n");
}

TEST_F(ServiceTest, ReceiptJobCarriesInitBytesElementsCutAndDrawer) {
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Kitchen\",\"data\":["
                "{\"type\":\"text\",\"text\":\"Hi\",\"bold\":true},{\"type\":\"blank\"},"
                "{\"text\":\"lost\",\"type\":\"text\"},"
                "{\"type\":\"barCode\",\"symbology\":\"bogus\",\"value\":\"1\"}],"
                "\"cut\":\"true\",\"drawer\":true,\"drawer2\":\"yes\",\"mid\":\"7\"}"),
            "{\"status\":\"success\",\"mid\":\"7\"}\r\n");
  ASSERT_EQ(spooler_.ended_jobs().size(), 1u);
  EXPECT_EQ(spooler_.ended_jobs()[0],
            "\x1B\x40"  // EpsonPrn init
            "\x1B!\x08\x1B"
            "a"
            "\x00"
            "Hi\x1B!\x00\r\n"s  // bold text
            "\r\n"              // blank
            "\x1B!\x00\x1B"
            "a"
            "\x00\x1B!\x00\r\n"s            // text lost to a late "type"
            "\r\n\r\n\r\n\r\n\x1D\x56\x31"  // cut
            "\x1B\x70\x30\x25\xFF"s);       // drawer 1 only
  EXPECT_EQ(Bracket(spooler_.calls()),
            (std::vector<std::string>{"OpenPrinter Kitchen", "StartDoc Kitchen Quorvel POS",
                                      "EndDoc Kitchen", "ClosePrinter Kitchen"}));
}

TEST_F(ServiceTest, SeveralPrintersEachGetTheirJobEnded) {
  EXPECT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":[\"Kitchen\",\"Till\"],"
                "\"drawer\":\"true\",\"mid\":\"d\"}"),
            "{\"status\":\"success\",\"mid\":\"d\"}\r\n");
  ASSERT_EQ(spooler_.ended_jobs().size(), 2u);
  EXPECT_EQ(spooler_.ended_jobs()[0], "\x1B\x40");
  EXPECT_EQ(spooler_.ended_jobs()[1], "\x1B\x74\x00\x1B\x70\x30\x25\xFF"s);
  EXPECT_EQ(spooler_.calls().back(), "ClosePrinter Till");
}

TEST_F(ServiceTest, FailedElementStopsTheReceiptAndStillEndsTheJob) {
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Till\",\"data\":["
                "{\"type\":\"img\",\"img\":\"/nonexistent.bmp\"},{\"type\":\"blank\"}],"
                "\"mid\":\"i\"}"),
            "{\"status\": \"Error: 0x10002 No such file or directory\",\"mid\":\"i\"}\r\n");
  WriteFileOrDie(dir_.File("bad.bmp"), "BM not a bitmap at all, much too short");
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Till\",\"data\":["
                "{\"type\":\"img\",\"img\":\"" +
                dir_.File("bad.bmp") + "\"}],\"mid\":\"j\"}"),
            "{\"status\": \"Error: 0x00008 Cannot open bitmap file.\",\"mid\":\"j\"}\r\n");
  ASSERT_EQ(spooler_.ended_jobs().size(), 2u);
  EXPECT_EQ(spooler_.ended_jobs()[0], "\x1B\x74\x00"s);
  // Action after "devices": no job starts; the unknown device ends nothing.
  EXPECT_EQ(Ask("{\"devices\":\"Till\",\"action\":\"receiptPrint\",\"mid\":\"k\"}"),
            "{\"status\":\"success\",\"mid\":\"k\"}\r\n");
  EXPECT_EQ(spooler_.ended_jobs().size(), 2u);
}

// A picture whose file is far larger than its header's picture is refused before it is
// read: a 3 GiB file is never taken into memory (which failed as "Unknown error").
TEST_F(ServiceTest, PictureFilesLargerThanTheirPictureAreRefusedUnread) {
  const std::string small_bmp = MakeMonoBmp(10, 10, {});  // 102 bytes, all black
  const std::string png_head("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x0A\0\0\0\x0A\x08\x00", 26);
  const std::string heads[] = {small_bmp, std::string("\x89PNG\r\n\x1A\n", 8), png_head};
  for (const std::string& head : heads) {
    WriteFileOrDie(dir_.File("huge.bmp"), head);
    ASSERT_EQ(truncate(dir_.File("huge.bmp").c_str(), std::int64_t{3} << 30), 0);
    EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Till\",\"data\":["
                  "{\"type\":\"img\",\"img\":\"" +
                  dir_.File("huge.bmp") + "\"}],\"mid\":\"h\"}"),
              "{\"status\": \"Error: 0x00008 Cannot open bitmap file.\",\"mid\":\"h\"}\r\n")
        << head.size();
  }
  // The same picture with a little more after it than its pixels prints.
  WriteFileOrDie(dir_.File("tail.bmp"), small_bmp + std::string(1000, '\0'));
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"Till\",\"data\":["
                "{\"type\":\"img\",\"img\":\"" +
                dir_.File("tail.bmp") + "\"}],\"mid\":\"t\"}"),
            "{\"status\":\"success\",\"mid\":\"t\"}\r\n");
}

TEST_F(ServiceTest, DisplayWriteClearAndScrollRows) {
  ASSERT_NE(Ask("{\"action\":\"claimDevices\",\"devices\":\"COM3\"}"), "");
  EXPECT_EQ(Ask("{\"action\":\"displayWrite\",\"devices\":\"COM3\",\"data\":["
                "{\"row\":2,\"text\":\"TOTAL 12.50\",\"align\":\"right\"},"
                "{\"text\":\"HI\",\"align\":\"center\",\"row\":1}],\"mid\":\"w\"}"),
            "{\"status\":\"success\",\"mid\":\"w\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"displayClear\",\"devices\":\"COM3\",\"mid\":\"c\"}"),
            "{\"status\":\"success\",\"mid\":\"c\"}\r\n");
  EXPECT_EQ(Ask("{\"action\":\"displayScroll\",\"devices\":\"COM3\",\"data\":["
                "{\"row\":3,\"text\":\"HELLO\"}],\"clear\":\"true\",\"mid\":\"s\"}"),
            "{\"status\":\"success\",\"mid\":\"s\"}\r\n");
  EXPECT_EQ(ports_.device(3).written, "\x1F\x24\x0A\x02TOTAL 12.50\x1F\x24\x0A\x01HI\x0C\x0C"s);
  // A printer is not a display: the clear byte is written outside any job, which the
  // spooler refuses.
  EXPECT_EQ(Ask("{\"action\":\"displayClear\",\"devices\":\"Kitchen\",\"mid\":\"p\"}"),
            "{\"status\": \"Error: 0x10016 Invalid argument\",\"mid\":\"p\"}\r\n");
  EXPECT_EQ(spooler_.calls().back(), "ClosePrinter Kitchen");
}

TEST_F(ServiceTest, ClaimedPortRunsAtDisplayLineSettings) {
  ASSERT_NE(Ask("{\"action\":\"claimDevices\",\"devices\":\"COM3\"}"), "");
  DeviceRecord& record = table_.at(2);
  MutexLock lock(record.mutex);
  ASSERT_NE(record.port, nullptr);
  // 9600 8N1, no parity check, no hardware flow control, DTR and RTS up; XON/XOFF as it was.
  const LineSettings& s = ports_.device(3).settings;
  EXPECT_EQ(s.baud, 9600u);
  EXPECT_EQ(s.data_bits, 8);
  EXPECT_EQ(s.parity, Parity::kNone);
  EXPECT_EQ(s.stop_bits, StopBits::kOne);
  EXPECT_FALSE(s.parity_check);
  EXPECT_FALSE(s.rts_cts);
  EXPECT_TRUE(s.xon_xoff);
  EXPECT_TRUE(s.dtr_on);
  EXPECT_TRUE(s.rts_on);
  const PortTimeouts& t = ports_.device(3).timeouts;
  EXPECT_EQ(
      std::vector<std::uint32_t>({t.read_interval, t.read_total_multiplier, t.read_total_constant,
                                  t.write_total_multiplier, t.write_total_constant}),
      std::vector<std::uint32_t>(5, 1u));
}

TEST_F(ServiceTest, OverlongValueRefusesTheElementItBelongsTo) {
  // The receipt so far is printed and its job ended, as after any failing element; the
  // element whose path was too long is not tried with a cut or empty path.
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"mid\":\"L\",\"devices\":\"Kitchen\",\"data\":["
                "{\"type\":\"blank\"},{\"type\":\"img\",\"img\":\"/" +
                std::string(300, 'p') + "\"},{\"type\":\"blank\"}]}"),
            "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"L\"}\r\n");
  ASSERT_EQ(spooler_.ended_jobs().size(), 1u);
  EXPECT_EQ(spooler_.ended_jobs()[0], "\x1B\x40\r\n");
  // A display text too long for its buffer is not shown empty or cut.
  EXPECT_EQ(Ask("{\"action\":\"displayWrite\",\"mid\":\"D\",\"devices\":\"COM3\",\"data\":"
                "{\"row\":1,\"text\":\"" +
                std::string(256, 't') + "\"}}"),
            "{\"status\": \"Error: 0x00009 Bad JSON format\",\"mid\":\"D\"}\r\n");
  EXPECT_EQ(ports_.device(3).written, "");
}

TEST_F(ServiceTest, ReusedSlotDoesNotInheritThePrintersInitBytes) {
  ASSERT_EQ(Ask("{\"action\":\"drawerOpen\",\"devices\":\"Till\",\"mid\":\"o\"}"),
            "{\"status\":\"success\",\"mid\":\"o\"}\r\n");
  ASSERT_EQ(spooler_.ended_jobs().back(), "\x1B\x74\x00"s);  // Till read DefaultPrn
  spooler_.RemovePrinter("Kitchen");
  spooler_.RemovePrinter("Till");
  connections_.RefreshDevices();
  connections_.RefreshDevices();
  ports_.Add(5).description = "Receipt Printer";
  connections_.RefreshDevices();
  {
    MutexLock lock(table_.at(1).mutex);
    ASSERT_EQ(table_.at(1).name, "COM5");  // the last stale slot
  }
  EXPECT_EQ(Ask("{\"action\":\"receiptPrint\",\"devices\":\"COM5\",\"data\":{\"type\":\"blank\"},"
                "\"cut\":true,\"mid\":\"r\"}"),
            "{\"status\":\"success\",\"mid\":\"r\"}\r\n");
  EXPECT_EQ(ports_.device(5).written, "\r\n\r\n\r\n\r\n\r\n\x1D\x56\x31");
}

// A print server that is slow to list its printers: the listing waits until the test lets
// it go. The wait is bounded so that a service waiting for it fails the test, not hangs it.
class HeldListingSpooler final : public Spooler {
 public:
  explicit HeldListingSpooler(Spooler& inner) : inner_(inner) {}

  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_signal_.notify_all();
  }
  bool listed_after_release() {
    std::lock_guard lock(mutex_);
    return listed_after_release_;
  }

  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override {
    {
      std::unique_lock lock(mutex_);
      listed_after_release_ =
          released_signal_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }
    return inner_.ListPrinters(printers);
  }
  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override {
    return inner_.OpenPrinter(name, printer);
  }

 private:
  Spooler& inner_;
  std::mutex mutex_;
  std::condition_variable released_signal_;
  bool released_ = false;
  bool listed_after_release_ = false;
};

TEST(StartupEnumerationTest, OnlyRequestsThatReachADeviceWaitForIt) {
  TempDir dir;
  FakeSpooler spooler;
  spooler.AddPrinter({"Kitchen", "", "EPSON TM-T20", 800, 180});
  HeldListingSpooler slow_server(spooler);
  FakeSerialPorts ports;
  DeviceTable table;
  FakeConnector connector;
  DeviceConnections connections{table, slow_server, ports, connector, dir.path()};
  CustomerDisplay display{connections};
  ReplyWriter writer{-1};
  CommandDispatcher service{connections, display, writer};

  connections.StartRefreshingDevices();
  EXPECT_EQ(AskService(service, "{\"action\":\"ping\",\"mid\":\"1\"}"),
            "{\"status\": \"Error: 0x00002 Bad command\",\"mid\":\"1\"}\r\n");
  slow_server.Release();
  // The first lookup finds what the start-up enumeration listed.
  EXPECT_EQ(
      AskService(service, "{\"action\":\"drawerState\",\"devices\":\"Kitchen\",\"mid\":\"2\"}"),
      "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"2\"}\r\n");
  EXPECT_TRUE(slow_server.listed_after_release()) << "the first reply waited for the listing";
}

// Neither a request that reaches no device nor the end of the service waits for a start-up
// enumeration that the print server holds.
TEST(StartupEnumerationTest, NoDeviceNoWaitAndTheEndDoesNotWaitEither) {
  TempDir dir;
  FakeSpooler spooler;
  spooler.AddPrinter({"Kitchen", "", "EPSON TM-T20", 800, 180});
  HeldListingSpooler slow_server(spooler);
  FakeSerialPorts ports;
  DeviceTable table;
  FakeConnector connector;
  DeviceConnections connections{table, slow_server, ports, connector, dir.path()};
  CustomerDisplay display{connections};
  ReplyWriter writer{-1};
  CommandDispatcher service{connections, display, writer};

  connections.StartRefreshingDevices();
  EXPECT_EQ(AskService(service, "{\"action\":\"drawerState\",\"mid\":\"1\"}"),
            "{\"status\":\"success\",\"state\":\"unknown\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(AskService(service, "{\"action\":\"printerState\",\"mid\":\"2\"}"),
            "{\"status\":\"success\",\"state\":\"\",\"mid\":\"2\"}\r\n");
  display.StopWorkers();
  slow_server.Release();
  (void)connections.table();  // the enumeration's end
  EXPECT_TRUE(slow_server.listed_after_release()) << "a reply or the end waited for the listing";
}

}  // namespace

namespace {

// Kitchen is a network receipt printer at 10.0.0.5:9100; Till is not.
class NetworkStatusTest : public ServiceTest {
 protected:
  NetworkStatusTest() {
    spooler_.SetPort("Kitchen", {PortKind::kNone, "", "socket://10.0.0.5", "10.0.0.5", 9100});
  }
  void Answers(const std::string& bytes) { connector_.state.answers["10.0.0.5:9100"] = bytes; }
  std::string State(const std::string& action, const std::string& device) {
    return Ask("{\"action\":\"" + action + "\",\"devices\":\"" + device + "\",\"mid\":\"m\"}");
  }
  static std::string Reply(const std::string& state) {
    return "{\"status\":\"success\",\"state\":\"" + state + "\",\"mid\":\"m\"}\r\n";
  }
};

TEST_F(NetworkStatusTest, DrawerStateFromTheDrawerSignal) {
  struct Case {
    std::string answers;
    std::string profile_line;
    std::string state;
  };
  const Case cases[] = {
      {"\x16\x12\x12"s, "", "open"},
      {"\x12\x12\x12"s, "", "closed"},
      {"\x16\x12\x12"s, "DrawerOpenLevel=Low\n", "closed"},
      {"\x12\x12\x12"s, "DrawerOpenLevel=low\n", "open"},
      {"\x1E\x16\x7E"s, "", "open"},  // offline, cover open, no paper: the drawer still reads
      {"", "", "unknown"},            // silent
      {"\x06"s, "", "unknown"},       // no fixed bits
  };
  for (const Case& c : cases) {
    WriteFileOrDie(dir_.File("EpsonPrn.dat"), "[Main]\nInit=1B 40\n" + c.profile_line);
    Answers(c.answers);
    EXPECT_EQ(State("drawerState", "Kitchen"), Reply(c.state)) << c.profile_line;
  }
  EXPECT_EQ(connector_.state.connects.size(), std::size(cases));
}

TEST_F(NetworkStatusTest, UnknownWithoutAskingWhenThePrinterCannotBeAsked) {
  Answers("\x16\x12\x12"s);
  EXPECT_EQ(State("drawerState", "Till"), Reply("unknown"));  // not a network printer
  EXPECT_EQ(State("drawerState", "COM3"), Reply("unknown"));  // not a printer
  EXPECT_EQ(Ask("{\"action\":\"drawerState\",\"mid\":\"m\"}"), Reply("unknown"));  // none named
  spooler_.SetDelivering("Kitchen", true);  // the spooler is sending it a job
  EXPECT_EQ(State("drawerState", "Kitchen"), Reply("unknown"));
  EXPECT_EQ(State("printerState", "Kitchen"), Reply("ready"));
  EXPECT_TRUE(connector_.state.connects.empty());
  EXPECT_EQ(State("drawerState", "Nowhere"),
            "{\"status\": \"Error: 0x0000A Unknown device\",\"mid\":\"m\"}\r\n");
}

TEST_F(NetworkStatusTest, PrinterStateAddsWhatThePrinterReports) {
  struct Case {
    std::uint32_t spooler_status;
    std::string answers;
    std::string state;
  };
  const Case cases[] = {
      {0, "\x12\x12\x12"s, "ready"},
      {0, "\x16\x12\x12"s, "ready"},  // an open drawer is no printer state
      {0, "\x12\x12\x1E"s, "paper_problem"},
      {0, "\x12\x32\x72"s, "paper_out"},
      {0, "\x1A\x16\x12"s, "offline door_open"},
      {0, "\x12\x52\x12"s, "error"},
      {1, "\x12\x12\x1E"s, "paused paper_problem"},
      {1, "", "paused"},            // silent: the spooler's words alone
      {0, "\xFF"s, "ready"},        // garbage: likewise
      {0, "\x1A\x06"s, "offline"},  // the first answer stands; the stray one ends it
  };
  for (const Case& c : cases) {
    spooler_.SetStatus("Kitchen", c.spooler_status);
    Answers(c.answers);
    EXPECT_EQ(State("printerState", "Kitchen"), Reply(c.state)) << c.state;
  }
  // Only the three requests were ever sent, each exchange stopping at its first failure.
  const std::string three = "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s;
  const std::string one = "\x10\x04\x01"s;
  EXPECT_EQ(connector_.state.sent, three + three + three + three + three + three + three + one +
                                       one + one + "\x10\x04\x02"s);
}

TEST_F(NetworkStatusTest, DeviceListCarriesThePrintersWords) {
  Answers("\x12\x12\x1E"s);
  EXPECT_EQ(Ask("{\"action\":\"getDevices\",\"mid\":\"1\"}"),
            "{\"status\":\"success\",\"devices\":["
            "{\"name\":\"Kitchen\",\"type\":\"POSPrinter\",\"desc\":\"EPSON TM-T20\","
            "\"claimed\":false,\"state\":\"paper_problem\"},"
            "{\"name\":\"Till\",\"type\":\"POSPrinter\",\"desc\":\"Star\","
            "\"claimed\":false,\"state\":\"ready\"},"
            "{\"name\":\"COM3\",\"type\":\"LineDisplay\",\"desc\":\"Customer Display \","
            "\"claimed\":false}],\"mid\":\"1\"}\r\n");
  EXPECT_EQ(connector_.state.connects, std::vector<std::string>{"10.0.0.5:9100"});
}

}  // namespace
