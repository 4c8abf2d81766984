// The exact termios flags a real port receives for each line setting.
#include "foundation/termios_settings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/result_code_assert.h"

namespace {

// Starts from zeros, so the flags set in a record come only from MakeRawLine and the settings
// under test.
termios RawRecord() {
  termios t{};
  MakeRawLine(&t);
  return t;
}

// Each case is applied and then read back, so the table holds only combinations that survive both
// ways. 5 bits with kTwo would not: it sets the same flags as kOnePointFive and reads back as
// that.
TEST(TermiosSettingsTest, LineSettingsBecomeTheirFlags) {
  struct Case {
    std::uint8_t data_bits;
    Parity parity;
    StopBits stop_bits;
    tcflag_t expected;  // CSIZE, parity and stop bit flags
  } cases[] = {
      {8, Parity::kNone, StopBits::kOne, CS8},
      {7, Parity::kEven, StopBits::kOne, CS7 | PARENB},
      {7, Parity::kOdd, StopBits::kTwo, CS7 | PARENB | PARODD | CSTOPB},
      {8, Parity::kMark, StopBits::kOne, CS8 | PARENB | CMSPAR | PARODD},
      {8, Parity::kSpace, StopBits::kOne, CS8 | PARENB | CMSPAR},
      {5, Parity::kNone, StopBits::kOnePointFive, CS5 | CSTOPB},
      {6, Parity::kNone, StopBits::kOne, CS6},
  };
  // Leaves out CLOCAL and CREAD, which are set in every case, and the speed bits that Linux also
  // keeps in c_cflag.
  constexpr tcflag_t kMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  for (const Case& c : cases) {
    LineSettings in;
    in.baud = 1200;
    in.data_bits = c.data_bits;
    in.parity = c.parity;
    in.stop_bits = c.stop_bits;
    termios t = RawRecord();
    ASSERT_RESULT_EQ(ApplyLineSettings(in, &t), kSuccess) << int{c.data_bits};
    EXPECT_EQ(t.c_cflag & kMask, c.expected) << int{c.data_bits};
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_EQ(cfgetispeed(&t), B1200);

    LineSettings out;
    ReadLineSettings(t, &out);
    EXPECT_EQ(out.baud, 1200u);
    EXPECT_EQ(out.data_bits, c.data_bits);
    EXPECT_EQ(out.parity, c.parity);
    EXPECT_EQ(out.stop_bits, c.stop_bits);
  }
}

// Both halves use one record: the second call must clear what the first one set, which a fresh
// record could not show.
TEST(TermiosSettingsTest, CheckingAndFlowControlSwitchOnAndOff) {
  termios t = RawRecord();
  LineSettings in;
  in.parity_check = true;
  in.rts_cts = true;
  in.xon_xoff = true;
  ASSERT_RESULT_EQ(ApplyLineSettings(in, &t), kSuccess);
  EXPECT_TRUE(t.c_iflag & INPCK);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  LineSettings out;
  ReadLineSettings(t, &out);
  EXPECT_TRUE(out.parity_check && out.rts_cts && out.xon_xoff);

  // Relies on the default LineSettings having parity checking and both kinds of flow control off,
  // and a rate and size that termios has.
  ASSERT_RESULT_EQ(ApplyLineSettings(LineSettings{}, &t), kSuccess);
  EXPECT_FALSE(t.c_iflag & (INPCK | IXON | IXOFF));
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
}

TEST(TermiosSettingsTest, TheUsualRatesAreKnown) {
  for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
    // The constant found for a rate must lead back to that same rate.
    speed_t speed;
    ASSERT_TRUE(BaudToSpeed(baud, &speed)) << baud;
    EXPECT_EQ(SpeedToBaud(speed), baud);
  }
}

// 14400 is missing from the rate table, and 9 and 4 lie just outside the sizes 5 to 8. The two
// size cases keep the default rate, so they pass the rate lookup and reach the size check.
TEST(TermiosSettingsTest, RatesAndSizesTermiosLacksAreRefusedUntouched) {
  const termios before = RawRecord();
  LineSettings bad_rate;
  bad_rate.baud = 14400;
  LineSettings bad_size;
  bad_size.data_bits = 9;
  LineSettings too_small;
  too_small.data_bits = 4;
  for (const LineSettings& s : {bad_rate, bad_size, too_small}) {
    // A fresh copy for each case, so a change made by one cannot hide in the next.
    termios t = before;
    EXPECT_RESULT_EQ(ApplyLineSettings(s, &t), OsError(EINVAL));
    EXPECT_EQ(t.c_cflag, before.c_cflag);
  }
}

}  // namespace
