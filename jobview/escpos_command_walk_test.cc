// Every ESC/POS command with parameters, with its shortest and its longest: the parameters
// are consumed whole, so none of their bytes is drawn as text, and none is "not understood".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobview/escpos_parser.h"

namespace jobview {
namespace {

using namespace std::string_literals;

// Low byte first, so 576 gives 40 02. Holds only for n up to 65535; higher bits are lost.
std::string Le16(std::size_t n) { return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)}; }
// Low half first: 7210, which is 1C2A in hex, gives 2A 1C 00 00.
std::string Le32(std::size_t n) { return Le16(n & 0xFFFF) + Le16(n >> 16); }
// Parameter filler: a printable letter, so a byte left over would show as text.
std::string Fill(std::size_t n) { return std::string(n, 'Q'); }

// The name appears in the failure trace, and the cut test also compares it to single out one
// command.
struct Command {
  std::string name;
  std::string bytes;
};

// Each entry must end exactly on its last parameter byte, because one test appends text to it and
// the other removes its final byte. Literals holding a zero byte need the s suffix, or the string
// would stop at that byte. Where the command letter is also a hex digit the literal is split,
// since "\x1BD" would be read as one escape.
std::vector<Command> AllCommands() {
  // Lengths inside an entry must agree with its data. The raster graphics entry, for example,
  // announces 10 + 72 * 100 bytes: ten header bytes, then 100 rows of 576 / 8 = 72 bytes. The
  // raster and column graphics entries carry a second command that prints what the first one
  // stored, so the drawing path runs as well.
  std::vector<Command> c = {
      {"ESC FF", "\x1B\x0C"},
      {"ESC SP", "\x1B Q"},
      {"ESC !", "\x1B!Q"},
      {"ESC $", "\x1B$QQ"},
      {"ESC %", "\x1B%Q"},
      {"ESC & one empty", "\x1B&\x03QQ\x00"s},
      {"ESC * 8-dot empty", "\x1B*\x00\x00\x00"s},
      {"ESC -", "\x1B-Q"},
      {"ESC 2", "\x1B\x32"},
      {"ESC 3", "\x1B\x33Q"},
      {"ESC =", "\x1B=Q"},
      {"ESC ?", "\x1B?Q"},
      {"ESC @", "\x1B@"},
      {"ESC D none",
       "\x1B"
       "D\x00"s},
      {"ESC D 32",
       "\x1B"
       "D" +
           Fill(32) + "\x00"s},
      {"ESC E",
       "\x1B"
       "EQ"},
      {"ESC G", "\x1BGQ"},
      {"ESC J", "\x1BJQ"},
      {"ESC K", "\x1BKQ"},
      {"ESC L", "\x1BL"},
      {"ESC M", "\x1BMQ"},
      {"ESC R", "\x1BRQ"},
      {"ESC S", "\x1BS"},
      {"ESC T", "\x1BTQ"},
      {"ESC U", "\x1BUQ"},
      {"ESC V", "\x1BVQ"},
      {"ESC W", "\x1BW" + Fill(8)},
      {"ESC \\", "\x1B\\QQ"},
      {"ESC a",
       "\x1B"
       "aQ"},
      {"ESC c 3",
       "\x1B"
       "c3Q"},
      {"ESC c 5",
       "\x1B"
       "c5Q"},
      {"ESC d",
       "\x1B"
       "dQ"},
      {"ESC e",
       "\x1B"
       "eQ"},
      {"ESC i", "\x1Bi"},
      {"ESC m", "\x1Bm"},
      {"ESC p", "\x1BpQQQ"},
      {"ESC r", "\x1BrQ"},
      {"ESC t", "\x1BtQ"},
      {"ESC u", "\x1BuQ"},
      {"ESC v", "\x1Bv"},
      {"ESC {", "\x1B{Q"},
      {"ESC <", "\x1B<"},
      {"ESC ( A empty", "\x1B(A\x00\x00"s},
      {"ESC ( A longest", "\x1B(A\xFF\xFF"s + Fill(0xFFFF)},
      {"GS !", "\x1D!\x00"s},
      {"GS $", "\x1D$QQ"},
      {"GS ( E empty", "\x1D(E\x00\x00"s},
      {"GS ( E longest", "\x1D(E\xFF\xFF"s + Fill(0xFFFF)},
      {"GS ( k QR model", "\x1D(k\x03\x00\x31\x41\x32"s},
      {"GS ( k PDF417 store", "\x1D(k" + Le16(3 + 1000) + "\x30\x50\x30" + Fill(1000)},
      {"GS ( L print nothing", "\x1D(L\x02\x00\x30\x32"s},
      {"GS ( L NV graphics", "\x1D(L" + Le16(0xFFFF) + "\x30\x43" + Fill(0xFFFD)},
      {"GS * smallest", "\x1D*\x01\x01" + Fill(8)},
      {"GS * largest", "\x1D*\xFF\x30"s + Fill(255 * 48 * 8)},
      {"GS /", "\x1D/Q"},
      {"GS :", "\x1D:"},
      {"GS B",
       "\x1D"
       "BQ"},
      {"GS C 0",
       "\x1D"
       "C0QQ"},
      {"GS C 1",
       "\x1D"
       "C1" +
           Fill(6)},
      {"GS C 2",
       "\x1D"
       "C2QQ"},
      {"GS C ; shortest",
       "\x1D"
       "C;1;2;3;4;5;"},
      {"GS C ; longest",
       "\x1D"
       "C;11111;22222;33333;44444;55555;"},
      {"GS D BMP",
       "\x1D"
       "D0C0QQ11BM\x0E\x00\x00\x00"s +
           Fill(8)},
      {"GS E",
       "\x1D"
       "EQ"},
      {"GS H", "\x1DHQ"},
      {"GS I", "\x1DIQ"},
      {"GS L", "\x1DL\x00\x00"s},
      {"GS P", "\x1DPQQ"},
      {"GS Q 0 empty", "\x1DQ0Q\x00\x00\x00\x00"s},
      {"GS Q 0", "\x1DQ0Q\x64\x00\x0A\x00"s + Fill(1000)},
      {"GS T", "\x1DTQ"},
      {"GS V", "\x1DV0"},
      {"GS V with feed", "\x1DVAQ"},
      {"GS W", "\x1DW\x40\x02"s},
      {"GS \\", "\x1D\\QQ"},
      {"GS ^", "\x1D^QQQ"},
      {"GS a",
       "\x1D"
       "aQ"},
      {"GS b",
       "\x1D"
       "bQ"},
      {"GS c",
       "\x1D"
       "c"},
      {"GS f",
       "\x1D"
       "fQ"},
      {"GS g 0", "\x1Dg0QQQ"},
      {"GS g 2", "\x1Dg2QQQ"},
      {"GS h", "\x1DhQ"},
      {"GS j", "\x1DjQ"},
      {"GS k EAN-13 NUL form",
       "\x1Dk\x02"
       "4006381333931\x00"s},
      {"GS k EAN-13 length form",
       "\x1Dk\x43\x0D"
       "4006381333931"s},
      {"GS k Code 128 longest", "\x1Dk\x49\xFF{B"s + Fill(253)},
      {"GS r", "\x1DrQ"},
      {"GS v 0 empty", "\x1Dv0\x00\x00\x00\x00\x00"s},
      {"GS v 0", "\x1Dv0\x00\x48\x00\x10\x00"s + Fill(72 * 16)},
      {"GS w", "\x1Dw\x02"},
      {"GS z 0", "\x1Dz0QQ"},
      {"GS Z", "\x1DZQ"},
      {"GS 8 L print", "\x1D\x38L" + Le32(2) + "\x30\x32"},
      {"GS 8 L raster", "\x1D\x38L" + Le32(10 + 72 * 100) + "\x30\x70\x30\x01\x01\x31" + Le16(576) +
                            Le16(100) + Fill(72 * 100) + "\x1D(L\x02\x00\x30\x32"s},
      {"GS ( L column", "\x1D(L" + Le16(10 + 100 * 3) + "\x30\x71\x30\x02\x02\x31" + Le16(100) +
                            Le16(24) + Fill(300) + "\x1D(L\x02\x00\x30\x32"s},
      {"FS !", "\x1C!Q"},
      {"FS &", "\x1C&"},
      {"FS -", "\x1C-Q"},
      {"FS .", "\x1C."},
      {"FS 2", "\x1C\x32QQ" + Fill(72)},
      {"FS C",
       "\x1C"
       "CQ"},
      {"FS S", "\x1CSQQ"},
      {"FS W", "\x1CWQ"},
      {"FS ?", "\x1C?QQ"},
      {"FS p", "\x1CpQQ"},
      {"FS q none", "\x1Cq\x00"s},
      {"FS q two", "\x1Cq\x02\x02\x00\x02\x00"s + Fill(32) + "\x01\x00\x01\x00"s + Fill(8)},
      {"FS g 1", "\x1Cg1Q" + Fill(4) + Le16(300) + Fill(300)},
      {"FS g 2", "\x1Cg2Q" + Fill(4) + "QQ"},
      {"FS ( A empty", "\x1C(A\x00\x00"s},
      {"FS ( A longest", "\x1C(A\xFF\xFF"s + Fill(0xFFFF)},
      {"FS ( C", "\x1C(C\x02\x00\x30\x31"s},
      {"FS ( E", "\x1C(E\x03\x00\x3D\x02\x30"s},
      {"FS ( L", "\x1C(L\x02\x00\x21\x30"s},
      {"DLE EOT", "\x10\x04\x01"},
      {"DLE EOT 7", "\x10\x04\x07\x01"},
      {"DLE ENQ", "\x10\x05\x01"},
      {"DLE DC4 1", "\x10\x14\x01\x00\x01"s},
      {"DLE DC4 2", "\x10\x14\x02\x01\x08"},
      {"DLE DC4 3", "\x10\x14\x03\x01\x01\x01\x01\x01"},
      {"DLE DC4 7", "\x10\x14\x07\x01"},
      {"CAN", "\x18"},
      {"DLE DC4 8", "\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08"},
  };
  // Characters 0x20 to 0x7E, three bytes high: each has a width byte of 12 and 12 * 3 = 36 bytes
  // of columns, so the command is 5 + 95 * 37 = 3520 bytes long.
  std::string user_characters = "\x1B&\x03\x20\x7E";  // 95 characters of 12 columns
  for (int i = 0; i < 95; ++i) user_characters += "\x0C" + Fill(36);
  c.push_back({"ESC & longest", user_characters});
  // Mode 0x21 is 33, a 24-dot band, so each of the 576 columns takes three bytes.
  c.push_back({"ESC * 24-dot longest", "\x1B*\x21" + Le16(576) + Fill(576 * 3)});
  return c;
}

// A command measured too short leaves a Q to be drawn, and one measured too long swallows the Z,
// so comparing the text with a single Z catches both mistakes.
TEST(EscPosCommandWalkTest, NoParameterByteIsDrawnAsText) {
  for (const Command& command : AllCommands()) {
    SCOPED_TRACE(command.name);
    // The line feed prints the Z, and each command gets a job of its own, so no setting carries
    // over to the next one.
    const ParseResult result = ParseEscPos(command.bytes + "Z\n");
    ASSERT_TRUE(result.ok) << result.error.message;
    std::string text;
    // Gathers text from the whole page. The readable line of a barcode would count too, but it is
    // off unless GS H turns it on.
    for (const DrawOp& op : result.page.ops)
      if (const auto* run = std::get_if<TextOp>(&op)) text += run->utf8;
    EXPECT_EQ(text, "Z");
    for (const JobNote& note : result.page.unknown) ADD_FAILURE() << note.text;
    // A leftover zero byte draws nothing, so the text check would miss it; it shows only as this
    // note.
    for (const JobNote& note : result.page.notes) EXPECT_NE(note.text, "NUL (prints nothing)");
  }
}

// One byte short, each command is a truncated job, never text.
TEST(EscPosCommandWalkTest, ACommandCutShortFailsWithItsName) {
  for (const Command& command : AllCommands()) {
    // Shorter commands have no parameter byte to lose, and cutting the one-byte CAN would leave an
    // empty job, which parses without error.
    if (command.bytes.size() < 3) continue;
    SCOPED_TRACE(command.name);
    // Where an entry holds two commands, the missing byte belongs to the second.
    const std::string cut = command.bytes.substr(0, command.bytes.size() - 1);
    const ParseResult result = ParseEscPos(cut);
    if (result.ok) {
      // Only ESC D may end early: its 32nd tab stop ends it, the closing NUL or not.
      EXPECT_EQ(command.name, "ESC D 32");
      for (const DrawOp& op : result.page.ops) EXPECT_FALSE(std::holds_alternative<TextOp>(op));
      continue;
    }
    // Only the start of the message is compared; what follows names the command or its data, as in
    // "truncated ESC * image data".
    EXPECT_TRUE(result.error.message.starts_with("truncated") ||
                result.error.message.starts_with("graphics data"))
        << result.error.message;
  }
}

}  // namespace
}  // namespace jobview
