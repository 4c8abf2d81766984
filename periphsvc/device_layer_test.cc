// Profiles, printable widths, friendly names, status words and display frames.
#include <gtest/gtest.h>

#include "periphsvc/customer_display.h"
#include "periphsvc/device_connections.h"
#include "periphsvc/printer_profile.h"
#include "periphsvc/printer_state.h"

namespace {

TEST(DecodeHex, Forms) {
  EXPECT_EQ(DecodeHex("1b 40"), "\x1B\x40");
  EXPECT_EQ(DecodeHex("1B40"), "\x1B\x40");
  // A last digit without a partner is dropped.
  EXPECT_EQ(DecodeHex("1B4"), "\x1B");
  // Blanks are skipped even between the two digits of one byte.
  EXPECT_EQ(DecodeHex("  1 B  4 0 "), "\x1B\x40");
  EXPECT_EQ(DecodeHex(""), "");
  // 255 digits hold 127 whole pairs and one digit over; the decoded size has to equal
  // kMaxInitBytes.
  EXPECT_EQ(DecodeHex(std::string(255, 'F')).size(), kMaxInitBytes);
}

// The flag decides what a name without a match yields: nothing when false, the default profile
// when true. The third case shows that a match may sit inside the name and in lower case.
TEST(ProfileName, NameThenDriverThenDefault) {
  EXPECT_EQ(ProfileNameFor("Kitchen", false), std::nullopt);
  EXPECT_EQ(ProfileNameFor("EPSON TM-T88V", true), "EpsonPrn");
  EXPECT_EQ(ProfileNameFor("front-bixolon", false), "BixolonPrn");
  EXPECT_EQ(ProfileNameFor("Star TSP100", true), "DefaultPrn");
}

TEST(PrintableWidth, RollAndResolution) {
  // 722 * 180 / 254 is 511.65, so this case fails if the rounding is lost.
  EXPECT_EQ(PrintableWidth(800, 180, "EPSON"), 512);
  EXPECT_EQ(PrintableWidth(800, 203, "EPSON"), 577);
  // Only a width of exactly 800 is replaced; 580 is scaled as it is.
  EXPECT_EQ(PrintableWidth(580, 203, "X"), 464);
  EXPECT_EQ(PrintableWidth(800, 203, "Generic / Text Only"), 0);
  EXPECT_EQ(PrintableWidth(0, 203, "X"), 0);
  EXPECT_EQ(PrintableWidth(2100, 600, "X"), 0);  // beyond 2,048 dots
  EXPECT_EQ(PrintableWidth(-800, 203, "X"), 0);  // negative wraps beyond 2,048
}

TEST(FriendlyName, Split) {
  std::string name;
  std::string description;
  ASSERT_TRUE(SplitFriendlyName("USB Serial Port (COM7)", &name, &description));
  EXPECT_EQ(name, "COM7");
  EXPECT_EQ(description, "USB Serial Port ");
  // The first refusal lacks "(COM", the second the closing parenthesis.
  EXPECT_FALSE(SplitFriendlyName("Modem (LPT1)", &name, &description));
  EXPECT_FALSE(SplitFriendlyName("Port (COM3", &name, &description));
}

TEST(StatusWords, TableOrder) {
  EXPECT_EQ(StatusWords(0), " ready");
  EXPECT_EQ(StatusWords(0x3), " paused error");
  EXPECT_EQ(StatusWords(0x80), " offline");
  // Three bits are set but two words come out: a bit without a word adds nothing.
  EXPECT_EQ(StatusWords((1u << 24) | (1u << 22) | (1u << 30)), " door_open power_save");
}

TEST(DisplayFrame, WritesAtColumn) {
  using namespace std::string_literals;
  // Column 21 - 11 = 10, sent as the byte 0x0A; the column argument of 1 is ignored for right and
  // centre.
  EXPECT_EQ(DisplayFrame("TOTAL 12.50", 2, DisplayMode::kRight, 1), "\x1F\x24\x0A\x02TOTAL 12.50"s);
  EXPECT_EQ(DisplayFrame("TOTAL 12.50", 2, DisplayMode::kCenter, 1),
            "\x1F\x24\x05\x02TOTAL 12.50"s);
  EXPECT_EQ(DisplayFrame("TOTAL 12.50", 2, DisplayMode::kLeft, 1), "\x1F\x24\x01\x02TOTAL 12.50"s);
  EXPECT_EQ(DisplayFrame(std::string(25, 'x'), 1, DisplayMode::kLeft, 1),
            "\x1F\x24\x01\x01"s + std::string(20, 'x'));
  // Centring 22 characters gives (20 - 22) / 2 + 1 = 0, which falls back to column 1, and the text
  // is cut to 20.
  EXPECT_EQ(DisplayFrame(std::string(22, 'x'), 1, DisplayMode::kCenter, 1),
            "\x1F\x24\x01\x01"s + std::string(20, 'x'));
  // Right-aligning an empty text gives column 21, beyond the row, so the cursor goes to column 1.
  EXPECT_EQ(DisplayFrame("", 1, DisplayMode::kRight, 1), "\x1F\x24\x01\x01"s);
}

// Covers both branches: up to position 19 the text's start column moves left, from 20 on the text
// loses its head. Position 24 is the last for five characters.
TEST(DisplayFrame, ScrollFrames) {
  using namespace std::string_literals;
  const std::string head = "\x1F\x24\x01\x01"s;
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 0), head + std::string(19, ' ') + "H");
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 1), head + std::string(18, ' ') + "HE");
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 19), head + "HELLO" + std::string(15, ' '));
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 20), head + "ELLO" + std::string(16, ' '));
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 24), head + std::string(20, ' '));
  EXPECT_EQ(ScrollFrameAt("HELLO", 1, 65535), head + std::string(20, ' '));
  // Thirty characters at position 5 start at column 15 and are cut to six; the frame remains 4 +
  // 20 bytes.
  EXPECT_EQ(ScrollFrameAt(std::string(30, 'y'), 2, 5).size(), 24u);
}

}  // namespace
