/*
 * Drives PadLink against a fake serial port and checks result codes, the exact bytes written and
 * the time spent. The fake ports and the link share one ManualClock, so waits of up to 70 s show
 * up as clock readings rather than real delay. A test scripts the pad through `respond`, which
 * receives what is written and gives back the chunks to be read, or queues bytes in `input`
 * beforehand. The helpers at the top build such scripts; the fixture supplies COM3 and a link.
 */
#include "pinpadsvc/pad_link.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "pinpadsvc/pad_frame.h"
#include "pinpadsvc/result_codes.h"
#include "tests/fake_serial_ports.h"
#include "tests/result_code_assert.h"

namespace {

using pinpadsvc::ErrorText;  // the texts EXPECT_RESULT_EQ prints

using namespace std::chrono_literals;

const std::string kAck(1, 0x06);
const std::string kNak(1, 0x15);
const std::string kEot(1, 0x04);
const std::string kCheckFrame("\x02\x03\x03", 3);
const std::string kTransactionEnd("\x02\x37\x32\x03\x06", 5);
const std::string kPinData =
    "FFFF9876543210E00001"
    "0123456789ABCDEF";

std::string Stx(std::string_view payload) { return pad::BuildFrame(Framing::kStx, payload); }
std::string Si(std::string_view payload) { return pad::BuildFrame(Framing::kSi, payload); }

// A pad that ACKs every frame and sends `replies[payload prefix]` after the ACK.
FakeDevice& PadWithReplies(FakeDevice& device,
                           std::map<std::string, std::vector<std::string>> replies) {
  // The map is captured by value because the callback outlives this call.
  device.respond = [replies](const std::string& written) -> std::vector<std::string> {
    if (written.size() < 3) return {};  // an ACK or the 0C byte
    // Cuts off the start byte, end byte and LRC: 02 37 32 03 06 leaves 72.
    std::string payload = written.substr(1, written.size() - 3);
    std::vector<std::string> chunks = {kAck};
    for (const auto& [prefix, reply] : replies) {
      if (payload.compare(0, prefix.size(), prefix) == 0) {
        chunks.insert(chunks.end(), reply.begin(), reply.end());
      }
    }
    return chunks;
  };
  return device;
}

// A pad that answers every frame with `answer` (nothing when empty).
void AnswerEveryFrame(FakeDevice& device, std::string answer) {
  device.respond = [answer](const std::string& written) -> std::vector<std::string> {
    if (written.size() < 3 || answer.empty()) return {};
    return {answer};
  };
}

// Members initialise in declaration order, and several rely on earlier ones: `ports_` needs
// `clock_`, `com3_` refers to the device added to `ports_`, and `link_` needs both. Reordering
// them would use objects not yet constructed.
class PadLinkTest : public ::testing::Test {
 protected:
  PadPort OpenCom3() {
    PadPort port;
    EXPECT_RESULT_EQ(link_.OpenPadPort(3, 9600, &port), kSuccess);
    return port;
  }
  std::uint64_t ElapsedMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - start_).count();
  }

  ManualClock clock_;
  Clock::TimePoint start_ = clock_.Now();
  FakeSerialPorts ports_{clock_};
  FakeDevice& com3_ = ports_.Add(3);
  PadLink link_{ports_, clock_};
};

TEST_F(PadLinkTest, OpenSetsSevenEvenOneAndTenMillisecondTimeouts) {
  PadPort port;
  ASSERT_RESULT_EQ(link_.OpenPadPort(65536 + 3, 19200, &port), kSuccess);  // modulo 65536
  EXPECT_EQ(ports_.open_log, std::vector<std::string>{"COM3"});
  const LineSettings& s = com3_.settings;
  EXPECT_EQ(s.baud, 19200u);
  EXPECT_EQ(s.data_bits, 7);
  EXPECT_EQ(s.parity, Parity::kEven);
  EXPECT_EQ(s.stop_bits, StopBits::kOne);
  EXPECT_TRUE(s.parity_check);
  EXPECT_FALSE(s.rts_cts);
  const PortTimeouts& t = com3_.timeouts;
  for (std::uint32_t v : {t.read_interval, t.read_total_multiplier, t.read_total_constant,
                          t.write_total_multiplier, t.write_total_constant}) {
    EXPECT_EQ(v, 10u);
  }
}

TEST_F(PadLinkTest, FailedOpenLeavesNothingOpen) {
  PadPort port;
  // Two ways to fail: COM4 was never added, so the open itself fails; COM3 opens and then refuses
  // its settings, so the port must be closed again.
  EXPECT_RESULT_EQ(link_.OpenPadPort(4, 9600, &port), OsError(ENOENT));
  com3_.fail_set_settings = OsError(EINVAL);
  EXPECT_RESULT_EQ(link_.OpenPadPort(3, 9600, &port), OsError(EINVAL));
  EXPECT_EQ(port, nullptr);
  EXPECT_FALSE(com3_.open);
}

TEST_F(PadLinkTest, CloseReleasesThePortAndNoneIsFine) {
  PadPort port = OpenCom3();
  EXPECT_RESULT_EQ(link_.ClosePadPort(&port), kSuccess);
  EXPECT_EQ(port, nullptr);
  EXPECT_FALSE(com3_.open);
  EXPECT_RESULT_EQ(link_.ClosePadPort(&port), kSuccess);
}

TEST_F(PadLinkTest, CheckAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    ResultCode result;
    std::string written;  // the 0C byte follows every failed check
  } cases[] = {
      {"ACK", kAck, kSuccess, kCheckFrame},
      {"NAK, never resent", kNak, pinpadsvc::kReadNak, kCheckFrame + "\x0C"},
      {"EOT", kEot, pinpadsvc::kReadEot, kCheckFrame + "\x0C"},
      {"garbage", "?", pinpadsvc::kBadAnswer, kCheckFrame + "\x0C"},
      {"silence", "", pinpadsvc::kTimeout, kCheckFrame + "\x0C"},
  };
  for (const Case& c : cases) {
    PadPort port = OpenCom3();
    // `com3_` outlives the port of each pass, so the bytes of the previous case have to be cleared
    // first.
    com3_.written.clear();
    AnswerEveryFrame(com3_, c.answer);
    EXPECT_EQ(link_.CheckPad(port.get()), c.result) << c.name;
    EXPECT_EQ(com3_.written, c.written) << c.name;
  }
}

TEST_F(PadLinkTest, SilenceTimesOutJustAfterHalfASecond) {
  PadPort port = OpenCom3();
  EXPECT_RESULT_EQ(link_.ShowPadText(port.get(), "HELLO"), pinpadsvc::kTimeout);
  // Reads of 10 ms each: the first reading past 500 ms ends the wait.
  EXPECT_GT(ElapsedMs(), 500u);
  // Passed is still false at 500, so the answer wait ends at 510; the drain's one empty read adds
  // 10 more, giving 520.
  EXPECT_LE(ElapsedMs(), 530u);
}

TEST_F(PadLinkTest, NoPortIsAnInvalidHandle) {
  EXPECT_RESULT_EQ(link_.CheckPad(nullptr), OsError(EBADF));
  std::string pin;
  EXPECT_RESULT_EQ(link_.RequestPin(nullptr, "1", "D", 1, "0", &pin), OsError(EBADF));
}

TEST_F(PadLinkTest, DrainDiscardsWhatThePadSentBefore) {
  PadPort port = OpenCom3();
  com3_.input = {"stale", std::string(1, 0x06)};
  AnswerEveryFrame(com3_, kNak);
  // The stale ACK is drained; the NAK that answers the frame decides.
  EXPECT_RESULT_EQ(link_.ShowPadText(port.get(), "X"), pinpadsvc::kReadNak);
  // Unlike CheckPad, a failed display sends no 0C, so the frame is all that is written.
  EXPECT_EQ(com3_.written, Stx(pad::DisplayPayload("X")));
}

TEST_F(PadLinkTest, DrainOfAnEndlessStreamIsBounded) {
  PadPort port = OpenCom3();
  // A pad chattering for 20 s: one byte every 10 ms.
  com3_.data_read_cost = 10ms;
  for (int i = 0; i < 2000; ++i) com3_.input.push_back("x");
  // The frame goes out after half a second all the same; the chatter answers it.
  EXPECT_RESULT_EQ(link_.CheckPad(port.get()), pinpadsvc::kBadAnswer);
  EXPECT_EQ(com3_.written, kCheckFrame + "\x0C");
  EXPECT_GT(ElapsedMs(), 500u);
  // The drain gives up at 510 ms and the next x, 10 ms later, is read as the answer: 520 in all.
  EXPECT_LE(ElapsedMs(), 530u);
}

TEST_F(PadLinkTest, PinRequestSendsEveryFrameAndAcksEachReply) {
  PadWithReplies(com3_, {{"19", {Si("20")}}, {"70", {Stx("710" + kPinData)}}});
  PadPort port = OpenCom3();
  std::string pin;
  ASSERT_RESULT_EQ(link_.RequestPin(port.get(), "4000123412341234", "D", 1234, "1", &pin),
                   kSuccess);
  EXPECT_EQ(pin, kPinData);
  EXPECT_EQ(pin.size(), 36u);
  // Each reply is acknowledged before the next frame goes out; the transaction end closes the
  // sequence without an ACK because no reply is read for it.
  EXPECT_EQ(com3_.written, std::string("\x0F\x31\x39\x31\x0E\x37", 6) + kAck +
                               Stx("704000123412341234\x1C"
                                   "D12.34") +
                               kAck + kTransactionEnd);
}

TEST_F(PadLinkTest, ReplyIsReadInPiecesOfAtMostSixteen) {
  std::string reply = Stx("710" + kPinData);
  // The 42-byte PIN reply comes as 7 bytes and then 35, and with reads of at most 16 the second
  // part takes at least three, so ReadReply must join the pieces before the end byte is found.
  PadWithReplies(com3_,
                 {{"19", {Si("20")}}, {"70", {"", reply.substr(0, 7), "", reply.substr(7)}}});
  PadPort port = OpenCom3();
  std::string pin;
  ASSERT_RESULT_EQ(link_.RequestPin(port.get(), "1", "D", 5, "", &pin), kSuccess);
  EXPECT_EQ(pin, kPinData);
  for (std::size_t size : com3_.read_sizes) EXPECT_LE(size, 16u);
  // No engine named: engine "0" is selected.
  EXPECT_EQ(com3_.written.substr(0, 6), Si("190"));
}

TEST_F(PadLinkTest, CancelAndFailuresStillEndTheTransaction) {
  struct Case {
    const char* name;
    std::map<std::string, std::vector<std::string>> replies;
    ResultCode result;
  } cases[] = {
      {"customer cancels", {{"19", {Si("20")}}, {"70", {kEot}}}, pinpadsvc::kPressCancel},
      {"SO ends no STX reply",
       {{"19", {Si("20")}}, {"70", {Stx("71").substr(0, 3) + "0\x0E\x3C"}}},
       pinpadsvc::kTimeout},
      {"engine select unanswered", {}, pinpadsvc::kTimeout},
      {"reply beyond 64 bytes",
       {{"19", {Si("20")}}, {"70", {"\x02" + std::string(80, '7')}}},
       pinpadsvc::kBadAnswer},
  };
  // Only the engine select case never sends the PIN request; it gives up after the 3 s default.
  // The oversized reply is 81 bytes, of which ReadReply takes 64 before refusing it, leaving 17
  // for the drain ahead of the transaction end.
  for (const Case& c : cases) {
    PadPort port = OpenCom3();
    com3_.written.clear();
    PadWithReplies(com3_, c.replies);
    // A marker value shows that `pin_result` is written on success alone.
    std::string pin = "untouched";
    EXPECT_EQ(link_.RequestPin(port.get(), "1", "D", 5, "0", &pin), c.result) << c.name;
    EXPECT_EQ(pin, "untouched") << c.name;
    EXPECT_EQ(com3_.written.substr(com3_.written.size() - 5), kTransactionEnd) << c.name;
  }
}

TEST_F(PadLinkTest, ReplyFillingTheBufferExactlyIsTakenOneMoreIsNot) {
  // STX, "710", data, ETX, LRC: 58 data bytes make 64 bytes, 59 make 65.
  const std::string fits(58, '5');
  PadWithReplies(com3_, {{"19", {Si("20")}}, {"70", {Stx("710" + fits)}}});
  PadPort port = OpenCom3();
  std::string pin;
  // The 64th byte is the LRC, so the end test succeeds before the full buffer is refused.
  ASSERT_RESULT_EQ(link_.RequestPin(port.get(), "1", "D", 5, "0", &pin), kSuccess);
  EXPECT_EQ(pin, fits);
  PadWithReplies(com3_, {{"19", {Si("20")}}, {"70", {Stx("710" + fits + "5")}}});
  com3_.written.clear();
  // After 64 bytes the ETX is the last one held, at index 63, while the end test looks at index
  // 62, still a data byte.
  EXPECT_RESULT_EQ(link_.RequestPin(port.get(), "1", "D", 5, "0", &pin), pinpadsvc::kBadAnswer);
  // No ACK for the refused reply; the transaction end follows its frame directly.
  EXPECT_EQ(com3_.written, Si("190") + kAck +
                               Stx("701\x1C"
                                   "D0.05") +
                               kTransactionEnd);
}

TEST_F(PadLinkTest, PinEntryWaitsSeventySeconds) {
  // Only the engine select has a reply; the PIN request is acknowledged and nothing follows, so
  // the wait runs by kPinEntrySeconds rather than the 3 s default.
  PadWithReplies(com3_, {{"19", {Si("20")}}});
  PadPort port = OpenCom3();
  std::string pin;
  auto before = clock_.Now();
  EXPECT_RESULT_EQ(link_.RequestPin(port.get(), "1", "D", 5, "0", &pin), pinpadsvc::kTimeout);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - before);
  // Engine select reply at once, 70 s for the PIN, half a second for the unanswered end.
  EXPECT_GT(waited, 70000ms);
  EXPECT_LT(waited, 71000ms);
}

TEST_F(PadLinkTest, KeyLoadResult) {
  PadPort port = OpenCom3();
  PadWithReplies(com3_, {{"90", {Stx("910")}}});
  EXPECT_RESULT_EQ(link_.LoadPadKey(port.get(), "0123ABCD", "FFFF01"), kSuccess);
  // Unlike a PIN request, a key load is one exchange and no transaction end follows.
  EXPECT_EQ(com3_.written, Stx("900123ABCDFFFF01") + kAck);
  PadWithReplies(com3_, {{"90", {Stx("911")}}});
  EXPECT_RESULT_EQ(link_.LoadPadKey(port.get(), "0123ABCD", "FFFF01"), pinpadsvc::kKeyNotSaved);
  AnswerEveryFrame(com3_, kNak);
  EXPECT_RESULT_EQ(link_.LoadPadKey(port.get(), "0123ABCD", "FFFF01"), pinpadsvc::kReadNak);
}

TEST_F(PadLinkTest, SearchReportsPadsInPortOrderAtTheirFirstWorkingRate) {
  // COM3 answers only the fourth open (9600); COM7 answers at once; COM5 never.
  int com3_checks = 0;
  com3_.respond = [&](const std::string& written) -> std::vector<std::string> {
    // The 0C sent after a failed check is not counted, so `com3_checks` counts rates: 1200, 2400
    // and 4800 get silence, then 9600 is acknowledged.
    if (written.size() < 3) return {};
    return ++com3_checks == 4 ? std::vector<std::string>{kAck} : std::vector<std::string>{};
  };
  AnswerEveryFrame(ports_.Add(7), kAck);
  ports_.Add(5);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  ASSERT_RESULT_EQ(link_.SearchPads(0,
                                    [&](const FoundPad& p) {
                                      found.push_back({p.port, p.baud});
                                    }),
                   kSuccess);
  // COM3 stops at 9600 without trying 19200, and COM7 at its first rate: a success ends the rates
  // for its port but not the search.
  EXPECT_EQ(found, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 9600}, {7, 1200}}));
  // Only present ports were opened; nothing stays open.
  for (const std::string& name : ports_.open_log) {
    EXPECT_TRUE(name == "COM3" || name == "COM5" || name == "COM7") << name;
  }
  EXPECT_FALSE(com3_.open);
  EXPECT_FALSE(ports_.device(7).open);
}

TEST_F(PadLinkTest, SearchOfOnePortOpensOnlyThatPort) {
  ports_.Add(5);
  std::vector<FoundPad> found;
  EXPECT_RESULT_EQ(link_.SearchPads(5, [&](const FoundPad& p) { found.push_back(p); }),
                   pinpadsvc::kNotFound);
  EXPECT_TRUE(found.empty());
  // One open per search rate, five in all, because each check on the silent port times out.
  EXPECT_EQ(ports_.open_log, std::vector<std::string>(5, "COM5"));
  // A port that does not exist fails at once and costs no time.
  ports_.open_log.clear();
  auto before = clock_.Now();
  // The open fails at every rate, so no check is sent and no deadline starts to run.
  EXPECT_RESULT_EQ(link_.SearchPads(9, [&](const FoundPad& p) { found.push_back(p); }),
                   pinpadsvc::kNotFound);
  EXPECT_EQ(clock_.Now(), before);
}

}  // namespace
