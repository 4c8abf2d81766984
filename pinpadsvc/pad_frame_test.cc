/*
 * Pins the codec to exact bytes, with no port or clock involved. Table cases compare whole frames
 * and payloads, and hand-written replies probe where ReplyComplete, ExtractPinResult and KeySaved
 * stop or refuse. Some replies are made with BuildFrame, so those cases lean on the framing test
 * for the layout they assume.
 */
#include "pinpadsvc/pad_frame.h"

#include <gtest/gtest.h>

namespace pad {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(PadFrameTest, MessagesAreFramedExactly) {
  struct Case {
    const char* name;
    Framing framing;
    std::string payload;
    std::string frame;
  } cases[] = {
      {"check", Framing::kStx, "", Bytes({0x02, 0x03, 0x03})},
      {"display HELLO", Framing::kStx, DisplayPayload("HELLO"),
       Bytes({0x02, 0x5A, 0x32, 0x1A, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x03, 0x33})},
      {"transaction end", Framing::kStx, kTransactionEnd, Bytes({0x02, 0x37, 0x32, 0x03, 0x06})},
      {"engine 1", Framing::kSi, EngineSelectPayload("1"),
       Bytes({0x0F, 0x31, 0x39, 0x31, 0x0E, 0x37})},
  };
  // The last byte of each expected frame is a literal LRC, as in the transaction end: 37 ^ 32 ^ 03
  // = 06.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildFrame(c.framing, c.payload), c.frame) << c.name;
  }
}

TEST(PadFrameTest, EngineSelectTakesFirstCharacterOrZero) {
  EXPECT_EQ(EngineSelectPayload("2xyz"), "192");
  EXPECT_EQ(EngineSelectPayload(""), "190");
}

TEST(PadFrameTest, PinRequestAmountIsUnitsDotHundredths) {
  struct Case {
    std::uint32_t amount;
    const char* text;
  } cases[] = {
      {1234, "12.34"}, {5, "0.05"}, {0, "0.00"}, {100, "1.00"}, {4294967295u, "42949672.95"}};
  for (const Case& c : cases) {
    // The literal breaks off after 1C because D is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(PinRequestPayload("4000123412341234", "D", c.amount),
              std::string("704000123412341234\x1C") + "D" + c.text)
        << c.amount;
  }
}

TEST(PadFrameTest, KeyLoadJoinsKeyAndSerialNumber) {
  EXPECT_EQ(KeyLoadPayload("0123ABCD", "FFFF01"), "900123ABCDFFFF01");
}

TEST(PadFrameTest, ReplyCompleteWhenEndByteIsBeforeLast) {
  // The matching LRC would be 39 ^ 31 ^ 30 ^ 03 = 3B; 0B passes as well, since only the place of
  // the end byte is tested.
  EXPECT_TRUE(ReplyComplete(Bytes({0x02, '9', '1', '0', 0x03, 0x0B}), Framing::kStx));
  EXPECT_FALSE(ReplyComplete(Bytes({0x02, '9', '1', '0', 0x03}), Framing::kStx));
  // Too short: the end byte must follow at least three bytes.
  EXPECT_FALSE(ReplyComplete(Bytes({0x02, 0x03, 0x03}), Framing::kStx));
  EXPECT_TRUE(ReplyComplete(Bytes({0x0F, '2', '0', 0x0E, 0x3C}), Framing::kSi));
  // SO does not end an STX-framed reply, nor ETX an SI-framed one.
  EXPECT_FALSE(ReplyComplete(Bytes({0x02, '7', '1', '0', 0x0E, 0x3C}), Framing::kStx));
  EXPECT_FALSE(ReplyComplete(Bytes({0x0F, '2', '0', 0x03, 0x3C}), Framing::kSi));
}

TEST(PadFrameTest, PinResultRunsFromIndexFourToFirstByteBelowZero) {
  std::string ksn = "FFFF9876543210E00001";
  std::string block = "0123456789ABCDEF";
  std::string reply = BuildFrame(Framing::kStx, "710" + ksn + block);
  // The start byte and 710 fill indexes 0 to 3, so the data begins at 4 and the ETX, 03, ends it.
  EXPECT_EQ(ExtractPinResult(reply), ksn + block);
  EXPECT_EQ(ExtractPinResult(reply).size(), 36u);
  // Bytes 80 to FF end the PIN data as a control byte does.
  EXPECT_EQ(ExtractPinResult(std::string("\x02"
                                         "710AB\x80"
                                         "CD\x03X")),
            "AB");
  // The slash is 2F, one below '0', so it marks the lower edge of the accepted range.
  EXPECT_EQ(ExtractPinResult(std::string("\x02"
                                         "710AB/CD\x03X")),
            "AB");
  EXPECT_EQ(ExtractPinResult("\x02"
                             "71"),
            "");
}

TEST(PadFrameTest, KeySavedReadsIndexThree) {
  EXPECT_TRUE(KeySaved(BuildFrame(Framing::kStx, "910")));
  EXPECT_FALSE(KeySaved(BuildFrame(Framing::kStx, "911")));
  // With three bytes index 3 does not exist, which must read as not saved.
  EXPECT_FALSE(
      KeySaved("\x02"
               "91"));
}

}  // namespace
}  // namespace pad
