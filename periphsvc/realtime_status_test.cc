// Real-time status answers: the fixed bits, the status words they add, the drawer under
// either polarity, and the profile keys that set timings and polarity.
#include "periphsvc/realtime_status.h"

#include <gtest/gtest.h>

#include "foundation/printer_status.h"
#include "periphsvc/printer_profile.h"
#include "tests/test_paths.h"

namespace {

namespace ps = printer_status;
using std::chrono::milliseconds;

TEST(RealtimeStatus, OnlyBytesWithTheFixedBitsAreAnswers) {
  for (int byte : {0x12, 0x16, 0x1E, 0x7E, 0x32}) EXPECT_TRUE(IsStatusAnswer(byte)) << byte;
  // 0x13 XOFF, 0x11 XON, 0x10 an automatic status block's first byte, 0x92 bit 7, 0x02
  // without bit 4, 0xFF and 0x00 noise.
  for (int byte : {0x13, 0x11, 0x10, 0x92, 0x02, 0xFF, 0x00}) {
    EXPECT_FALSE(IsStatusAnswer(byte)) << byte;
  }
}

TEST(RealtimeStatus, AnAnswerIsExactlyOneByteWithTheFixedBits) {
  using namespace std::string_literals;
  struct Case {
    std::string arrived;
    std::optional<std::uint8_t> answer;
  };
  const Case cases[] = {
      {"\x12"s, 0x12},
      {"\x7E"s, 0x7E},
      {""s, std::nullopt},
      {"\x13"s, std::nullopt},      // XOFF
      {"\x92"s, std::nullopt},      // bit 7 set
      {"\x02"s, std::nullopt},      // bit 4 clear
      {"\x12\x16"s, std::nullopt},  // two bytes: neither is believed
      {"\x12\x12"s, std::nullopt},
      {"\xFF\x12"s, std::nullopt},
      {"\x12\x00\x00\x00"s, std::nullopt},  // an automatic status block
      {"\x00"s, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadStatusAnswer(c.arrived), c.answer) << testing::PrintToString(c.arrived);
  }
}

TEST(RealtimeStatus, AnswersToStatusBits) {
  struct Case {
    RealtimeAnswers answers;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {{}, 0},
      {{0x12, 0x12, 0x12}, 0},
      {{0x16, 0x12, 0x12}, 0},  // the drawer signal is no printer state
      {{0x1A, 0x12, 0x12}, ps::kOffline},
      {{0x12, 0x16, 0x12}, ps::kDoorOpen},
      {{0x12, 0x1A, 0x12}, 0},  // paper fed by the feed button
      {{0x12, 0x32, 0x12}, ps::kPaperOut},
      {{0x12, 0x52, 0x12}, ps::kError},
      {{0x12, 0x12, 0x1E}, ps::kPaperProblem},
      {{0x12, 0x12, 0x72}, ps::kPaperOut},
      {{0x12, 0x12, 0x7E}, ps::kPaperOut | ps::kPaperProblem},
      {{0x1A, 0x76, std::nullopt}, ps::kOffline | ps::kDoorOpen | ps::kPaperOut | ps::kError},
      {{0x1A, std::nullopt, std::nullopt}, ps::kOffline},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportedStatusBits(c.answers), c.bits)
        << int(c.answers.printer.value_or(0)) << " " << int(c.answers.offline.value_or(0)) << " "
        << int(c.answers.paper_sensor.value_or(0));
  }
}

TEST(RealtimeStatus, DrawerUnderEitherPolarity) {
  const RealtimeAnswers high{0x16, std::nullopt, std::nullopt};
  const RealtimeAnswers low{0x12, std::nullopt, std::nullopt};
  EXPECT_EQ(DrawerOpen(high, DrawerPolarity::kOpenWhenHigh), true);
  EXPECT_EQ(DrawerOpen(low, DrawerPolarity::kOpenWhenHigh), false);
  EXPECT_EQ(DrawerOpen(high, DrawerPolarity::kOpenWhenLow), false);
  EXPECT_EQ(DrawerOpen(low, DrawerPolarity::kOpenWhenLow), true);
  EXPECT_EQ(DrawerOpen({}, DrawerPolarity::kOpenWhenHigh), std::nullopt);
}

TEST(RealtimeStatus, ProfileSetsTimingsAndPolarity) {
  TempDir dir;
  struct Case {
    std::string lines;
    long connect_ms;
    long answer_ms;
    DrawerPolarity polarity;
  };
  const Case cases[] = {
      {"", 300, 200, DrawerPolarity::kOpenWhenHigh},
      {"StatusConnectMs=1000\nStatusAnswerMs=50\nDrawerOpenLevel=low\n", 1000, 50,
       DrawerPolarity::kOpenWhenLow},
      {"DrawerOpenLevel=High\n", 300, 200, DrawerPolarity::kOpenWhenHigh},
      {"StatusConnectMs=0\nStatusAnswerMs=10001\n", 300, 200, DrawerPolarity::kOpenWhenHigh},
      {"StatusConnectMs=-5\nStatusAnswerMs=12ms\nDrawerOpenLevel=lowish\n", 300, 200,
       DrawerPolarity::kOpenWhenHigh},
      {"StatusConnectMs=10000\nStatusAnswerMs=1\n", 10000, 1, DrawerPolarity::kOpenWhenHigh},
  };
  for (const Case& c : cases) {
    WriteFileOrDie(dir.File("EpsonPrn.dat"), "[Main]\nInit=1B 40\n" + c.lines);
    const StatusSettings settings = LoadStatusSettings(dir.path(), "Kitchen", "EPSON TM-T20");
    EXPECT_EQ(settings.timings.connect, milliseconds(c.connect_ms)) << c.lines;
    EXPECT_EQ(settings.timings.answer, milliseconds(c.answer_ms)) << c.lines;
    EXPECT_EQ(settings.drawer_polarity, c.polarity) << c.lines;
  }
  // The printer's own name chooses the profile first, as for the init sequence.
  WriteFileOrDie(dir.File("BixolonPrn.dat"), "[Main]\nDrawerOpenLevel=Low\n");
  EXPECT_EQ(LoadStatusSettings(dir.path(), "front-bixolon", "EPSON").drawer_polarity,
            DrawerPolarity::kOpenWhenLow);
  EXPECT_EQ(LoadStatusSettings(dir.path() + "/missing", "Kitchen", "EPSON").timings.answer,
            milliseconds(200));
}

}  // namespace
