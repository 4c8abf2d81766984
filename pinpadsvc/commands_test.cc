// The command front-end in both modes, on fake ports: exact reply and output lines.
#include <gtest/gtest.h>

#include <cerrno>

#include "pinpadsvc/pad_frame.h"
#include "pinpadsvc/pad_service.h"
#include "pinpadsvc/result_codes.h"
#include "tests/fake_serial_ports.h"

namespace {

const std::string kAck(1, 0x06);
// The first 20 characters are the key serial number and the last 16 the PIN block. Replies show
// them the other way round, with a blank between.
const std::string kPinData =
    "FFFF9876543210E00001"
    "0123456789ABCDEF";

std::string Stx(std::string_view payload) { return pad::BuildFrame(Framing::kStx, payload); }

// ACKs every frame; replies to engine select and PIN request as a pad does.
std::vector<std::string> WorkingPad(const std::string& written) {
  // The checks below need the framing byte and a two-character command code, so shorter writes get
  // no answer.
  if (written.size() < 3) return {};
  if (written[0] == 0x0F) return {kAck, pad::BuildFrame(Framing::kSi, "20")};
  // Character 0 is the framing byte, so the command code is compared from position 1. The
  // acknowledgement comes first and the reply frame second.
  if (written.compare(1, 2, "70") == 0) return {kAck, Stx("710" + kPinData)};
  if (written.compare(1, 2, "90") == 0) return {kAck, Stx("910")};
  return {kAck};
}

// Runs the real link, session and service over fake ports and a manual clock. State such as the
// open port or a remembered failure lasts from one Read to the next within a test, so the order of
// the reads matters.
class CommandsTest : public ::testing::Test {
 protected:
  // One read of standard input; returns every line written for it.
  std::string Read(const std::string& text) {
    out_.clear();
    // The service scans up to a NUL, so one is appended; the length passed on does not count it.
    std::vector<char> chunk(text.begin(), text.end());
    chunk.push_back('\0');
    last_action_ = service_.OnChunk(chunk.data(), text.size());
    return out_;
  }
  FakeDevice& AddPad(int number) {
    FakeDevice& device = ports_.Add(number);
    device.respond = WorkingPad;
    return device;
  }

  // Each member is built from those above it, so the order of these declarations must stay: clock,
  // ports, link, session, then the service, whose sink writes into out_.
  ManualClock clock_;
  FakeSerialPorts ports_{clock_};
  PadLink link_{ports_, clock_};
  PadSession session_{link_};
  std::string out_;
  PadService service_{session_, [this](std::string_view line) { out_ += line; }};
  LoopAction last_action_ = LoopAction::kContinue;
};

// The error codes here come in two kinds. 0x10009 is 0x10000 plus the errno value 9 (EBADF), while
// small codes such as 0x00008 are the service's own.
TEST_F(CommandsTest, JsonChecksAndErrors) {
  struct Case {
    const char* request;
    const char* reply;
  } cases[] = {
      {R"({"action":"check","mid":"7"})",
       "{\"status\":\"Error: 0x10009 Bad file descriptor\",\"mid\":\"7\"}\r\n"},
      {R"({"mid":"7","action":"close"})",
       "{\"status\":\"Error: 0x000CB No parameter 'mid'\",\"mid\":\"\"}\r\n"},
      {R"({"action":"reboot","mid":"8"})",
       "{\"status\":\"Error: 0x000D2 No parameter 'action'\",\"mid\":\"8\"}\r\n"},
      {R"({"mid":"8"})", "{\"status\":\"Error: 0x000D2 No parameter 'action'\",\"mid\":\"8\"}\r\n"},
      {"{\"action\":\"close\",\"mid\":\"9\",\"x\":{\"y\":1}\r\n",
       "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"9\"}\r\n"},
      {R"({"action":"close","mid":"9"})", "{\"status\":\"success\",\"mid\":\"9\"}\r\n"},
      {R"({"action":"search","port":"4","mid":"a\"b"})",
       "{\"status\":\"Error: 0x00008 PinPad not found\",\"mid\":\"a\\\"b\"}\r\n"},
  };
  // The cases share one service with no port open. Closing then still succeeds, whereas checking
  // fails. The last case shows that an escaped quote in the mid is unescaped by the scan and
  // escaped again in the reply.
  for (const Case& c : cases) EXPECT_EQ(Read(c.request), c.reply) << c.request;
}

// Each refused value is just beyond what its field takes, except the last, which overflows the
// scanner itself. A port is opened first so that a request slipping through would show up as bytes
// written to the pad.
TEST_F(CommandsTest, OverlongValuesAndBadAmountsAreRefused) {
  AddPad(3);
  ASSERT_EQ(Read(R"({"action":"open","port":3,"baudRate":9600,"mid":"1"})"),
            "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  // Drops anything written so far, so the later check for an empty string covers only the refused
  // requests.
  ports_.device(3).written.clear();
  const std::string refused = "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"2\"}\r\n";
  const std::string requests[] = {
      R"({"action":"display","string":")" + std::string(251, 'A') + R"(","mid":"2"})",
      R"({"action":"pinRequest","account":")" + std::string(32, '4') +
          R"(","D/C":"D","amount":5,"mid":"2"})",
      R"({"action":"pinRequest","account":"4","D/C":"D","amount":-5,"mid":"2"})",
      R"({"action":"pinRequest","account":"4","D/C":"D","amount":4294967296,"mid":"2"})",
      R"({"action":"setKey","key":")" + std::string(64, 'K') + R"(","ksn":"1","mid":"2"})",
      // Beyond the scanner's value buffer (mid first: nothing after the overflow counts).
      R"({"action":"display","mid":"2","string":")" + std::string(1100, 'A') + R"("})",
  };
  for (const std::string& request : requests) EXPECT_EQ(Read(request), refused) << request;
  EXPECT_EQ(ports_.device(3).written, "");  // nothing reached the pad
  // At the limit it goes through.
  EXPECT_EQ(Read(R"({"action":"display","string":")" + std::string(250, 'A') + R"(","mid":"3"})"),
            "{\"status\":\"success\",\"mid\":\"3\"}\r\n");
}

// Each object gets its own answer, and the failed second one leaves the success reply of the first
// unchanged.
TEST_F(CommandsTest, TwoObjectsInOneReadGetTwoRepliesInOrder) {
  EXPECT_EQ(
      Read("{\"action\":\"close\",\"mid\":\"1\"}\r\n{\"action\":\"check\",\"mid\":\"2\"}\r\n"),
      "{\"status\":\"success\",\"mid\":\"1\"}\r\n"
      "{\"status\":\"Error: 0x10009 Bad file descriptor\",\"mid\":\"2\"}\r\n");
}

// The pads are added as 7 and then 3, so the expected order comes from the search and not from the
// order of adding.
TEST_F(CommandsTest, SearchListsPadsInPortOrder) {
  AddPad(7);
  AddPad(3);
  EXPECT_EQ(Read(R"({"action":"search","mid":"5"})"),
            "{\"status\":\"success\",\"pinpad\":[{\"port\":\"3\",\"baudRate\":\"1200\"},"
            "{\"port\":\"7\",\"baudRate\":\"1200\"}],\"mid\":\"5\"}\r\n");
  // Plain-text mode prints one line per pad and then OK; JSON mode puts the same pads into one
  // reply.
  EXPECT_EQ(Read("SEARCH\r\n"), " 3 1200\r\n 7 1200\r\nOK\r\n");
  EXPECT_EQ(Read("search 7\r\n"), " 7 1200\r\nOK\r\n");
}

TEST_F(CommandsTest, PinRequestSplitsKeySerialNumberFromPinBlock) {
  FakeDevice& pad = AddPad(3);
  ASSERT_EQ(Read(R"({"action":"init","port":"3","baudRate":"9600","mid":"1"})"),
            "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(
      Read(
          R"({"action":"pinRequest","account":"4000123412341234","D/C":"D","amount":"1234","engine":"1","mid":"2"})"),
      "{\"status\":\"success\",\"pin\":\"0123456789ABCDEF FFFF9876543210E00001\","
      "\"mid\":\"2\"}\r\n");
  // The amount 1234 is sent as 12.34. The literal is split after \x1C because the D and the digits
  // behind it would otherwise be read as part of the hex escape.
  EXPECT_NE(pad.written.find(Stx("704000123412341234\x1C"
                                 "D12.34")),
            std::string::npos);
  // The engine may be left out and the D/C mark may be lower case. A successful PIN request prints
  // the PIN alone, without an OK line.
  EXPECT_EQ(Read("pinrequest 4000 d 5\r\n"), "0123456789ABCDEF FFFF9876543210E00001\r\n");
  // A short PinResult is shown whole.
  pad.respond = [](const std::string& written) -> std::vector<std::string> {
    if (written.size() < 3) return {};
    // Only the PIN request is answered differently; other frames still get the usual replies, so
    // the port opened above keeps working.
    if (written.compare(1, 2, "70") == 0) return {kAck, Stx("710ABCD")};
    return WorkingPad(written);
  };
  // Account and D/C are left out on purpose of brevity and reach the session as empty strings,
  // which it accepts here.
  EXPECT_EQ(Read(R"({"action":"pinRequest","amount":"1","mid":"3"})"),
            "{\"status\":\"success\",\"pin\":\"ABCD\",\"mid\":\"3\"}\r\n");
}

// Port 3 is opened twice at different speeds, then a missing port 4 is tried, then port 7. The
// device flags after each step show which port is held.
TEST_F(CommandsTest, OpeningAnotherPortReleasesTheOlderOnlyOnceTheNewIsOpen) {
  FakeDevice& com3 = AddPad(3);
  FakeDevice& com7 = AddPad(7);
  EXPECT_EQ(Read("OPEN 3 9600\r\n"), "OK\r\n");
  EXPECT_EQ(Read("OPEN 3 19200\r\n"), "OK\r\n");  // the same port is closed and reopened
  EXPECT_EQ(com3.opens, 2);
  EXPECT_EQ(com3.settings.baud, 19200u);
  // No device was added as number 4, so the open fails with 0x10000 plus errno 2 (ENOENT).
  EXPECT_EQ(Read("OPEN 4 9600\r\n"), "Error: 0x10002 No such file or directory\r\n");
  EXPECT_TRUE(com3.open);  // a failed open leaves the open port as it was
  EXPECT_EQ(Read("OPEN 7 9600\r\n"), "OK\r\n");
  EXPECT_FALSE(com3.open);
  EXPECT_TRUE(com7.open);
  EXPECT_EQ(Read("CHECK\r\n"), "OK\r\n");
  // An empty payload gives the start byte 02, the end byte 03 and a check byte 03. Since this is
  // all the pad received, opening a port sends nothing by itself.
  EXPECT_EQ(com7.written, std::string("\x02\x03\x03", 3));
}

// Init is an open followed by a check. The open succeeds here and the check gets no answer, so the
// port has to be closed again before the error is reported.
TEST_F(CommandsTest, FailedInitCheckLeavesNoPortOpen) {
  FakeDevice& com3 = ports_.Add(3);  // silent
  EXPECT_EQ(Read(R"({"action":"init","port":"3","baudRate":"9600","mid":"1"})"),
            "{\"status\":\"Error: 0x00003 Time out PinPad\",\"mid\":\"1\"}\r\n");
  EXPECT_FALSE(com3.open);
  EXPECT_FALSE(session_.is_open());
}

// The lines run in order on one service: "check" fails because nothing is open yet, and "setkey"
// works only because "Init" came before it. Command words are accepted in any letter case.
TEST_F(CommandsTest, PlainTextCommands) {
  FakeDevice& pad = AddPad(3);
  struct Case {
    const char* line;
    const char* output;
  } cases[] = {
      {"SEARCH 1 2\r\n", "Error: 0x00006 Wrong number arguments for this command\r\n"},
      {"open 3\r\n", "Error: 0x00006 Wrong number arguments for this command\r\n"},
      {"reboot now\r\n", "Error: 0x00002 Bad command\r\n"},
      {"check\r\n", "Error: 0x10009 Bad file descriptor\r\n"},
      {"close\r\n", "OK\r\n"},
      {"Init 3 9600\r\n", "OK\r\n"},
      {"setkey 0123abcd ffff01\r\n", "OK\r\n"},
      {"PINREQUEST 4000 D -5\r\n", "Error: 0x000C8 Bad JSON format\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.line), c.output) << c.line;
  // Clears what Init and the key command wrote, so the next comparison sees the display frame
  // alone.
  pad.written.clear();
  // Display sends the words upper-cased, joined by single blanks.
  EXPECT_EQ(Read("display  hello\tworld\r\n"), "OK\r\n");
  EXPECT_EQ(pad.written, Stx(pad::DisplayPayload("HELLO WORLD")));
  // One word of 64 characters is refused in plain-text mode, although JSON mode takes a display
  // text of 250.
  EXPECT_EQ(Read("DISPLAY " + std::string(64, 'x') + "\r\n"), "Error: 0x000C8 Bad JSON format\r\n");
}

// The help text is compared byte for byte, so any change to the wording or spacing must be made
// here too. Words after "help" are ignored, and a line of blanks and tabs counts as empty.
TEST_F(CommandsTest, HelpTextIsExactAndEmptyLinesAskForIt) {
  const std::string help =
      "Format:\r\n\r\nHelp\r\nJSON-format\r\n"
      "Search <Port>              Note: If Port=0 or is absent, scan all ports\r\n"
      "Init <Port> <BaudRate>     Note: Open+Check\r\n"
      "Open <Port> <BaudRate>\r\nCheck\r\nDisplay <String>\r\n"
      "PinRequest <Account> <D/C> <Amount> [DUKPT Engine (0,1,2)]\r\n"
      "SetKey <KEY> <KSN>\r\nClose\r\nExit\r\n\r\n"
      "All commands and messages are case-insensitive\r\n\r\n";
  EXPECT_EQ(Read("help me please\r\n"), help);
  EXPECT_EQ(Read(" \t\r\n"), help);
}

// A failed JSON request is remembered and shown by the next plain command in place of its own OK.
// Showing it clears it, so the second CLOSE prints OK.
TEST_F(CommandsTest, PlainTextAfterFailedJsonPrintsThatFailureOnce) {
  EXPECT_EQ(Read(R"({"action":"search","port":"4","mid":"1"})"
                 "\r\n"),
            "{\"status\":\"Error: 0x00008 PinPad not found\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(Read("CLOSE\r\n"), "Error: 0x00008 PinPad not found\r\n");
  EXPECT_EQ(Read("CLOSE\r\n"), "OK\r\n");
  // Only the first object of the read counts.
  Read("{\"action\":\"close\",\"mid\":\"1\"}{\"action\":\"check\",\"mid\":\"2\"}");
  // The failed "check" was the second object, so it is not remembered.
  EXPECT_EQ(Read("CLOSE\r\n"), "OK\r\n");
}

// Exit prints nothing; the stop is passed on only through the returned loop action.
TEST_F(CommandsTest, ExitStopsEvenWithArguments) {
  EXPECT_EQ(Read("exit now\r\n"), "");
  EXPECT_EQ(last_action_, LoopAction::kStop);
}

// Without this rule, display text cut off by a full buffer could be taken for a command line, here
// even for "exit".
TEST_F(CommandsTest, TailOfAnOversizedJsonRequestIsNeverAPlainCommand) {
  // The main loop hands over a full buffer whose object is still open.
  std::string head = "{\"action\":\"display\",\"mid\":\"1\",\"string\":\"" + std::string(300, 'x');
  // The mid stands before the long string, so it has been read by the time the object is refused
  // and the reply can name it.
  EXPECT_EQ(Read(head), "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(Read("xxxx"), "");  // still the tail
  // The tail ends at the line end, so "exit" is never run; the line after it is a command
  // and, as after any failed request, prints that failure.
  EXPECT_EQ(Read("\"} exit\r\nCLOSE\r\n"), "Error: 0x000C8 Bad JSON format\r\n");
  // Shows that the "exit" inside the tail did not stop the loop.
  EXPECT_EQ(last_action_, LoopAction::kContinue);
  EXPECT_EQ(Read("CLOSE\r\n"), "OK\r\n");
}

}  // namespace
