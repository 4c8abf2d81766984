// Barcodes drawn from receipt bytes, read back by zbarimg: the picture must carry the data
// the job carries, or nothing at all with a note.
#include <gtest/gtest.h>

#include <cstdio>

#include "jobview/escpos_parser.h"
#include "jobview/job_reader.h"
#include "jobview/page_painter.h"
#include "tests/command_output.h"
#include "tests/test_paths.h"

namespace jobview {
namespace {

using namespace std::string_literals;

// Keeps the parse result next to the scanner's answer, so a test can compare the picture with the
// notes and drawing operations behind it.
struct Drawn {
  ParseResult result;
  std::string read;  // zbarimg's lines
};

// Leaves the check of result.ok to the caller. When zbarimg finds no symbol the read text is
// empty, which the tests for refused symbols rely on.
Drawn DrawAndRead(const std::string& job) {
  Drawn drawn;
  drawn.result = ParseEscPos(job);
  const TempDir dir;
  std::string error;
  EXPECT_TRUE(WritePagePng(drawn.result.page, dir.File("job.png"), &error)) << error;
  drawn.read = CommandOutput("zbarimg -q '" + dir.File("job.png") + "' 2>/dev/null");
  return drawn;
}

// Centred, `module`-dot modules, 80 dots high, HRI below.
std::string Code128(const std::string& data, char module = 2) {
  // The length goes out as a single byte, so data may have at most 255 bytes. The settings take 14
  // bytes, which puts the barcode command at offset 14. The literal is split before "a" because
  // the hex escape would otherwise take it as a digit.
  return "\x1B@\x1B"
         "a\x01\x1Dw"s +
         module + "\x1Dh\x50\x1DH\x02\x1Dk\x49"s + static_cast<char>(data.size()) + data + "\n";
}

TEST(SymbolReadbackTest, Code128IsDrawnInTheCodeSetsTheDataNames) {
  // After {C each byte is the value of a digit pair: 0x0C, 0x22, 0x38 and 0x4E are 12, 34, 56 and
  // 78. A doubled brace is one literal brace, and {S takes just the next character from the other
  // set. Control characters appear as blanks in the printed line but are kept in the scanned data.
  struct Case {
    std::string data;
    std::string read;  // zbarimg's line
    std::string human_readable;
  } cases[] = {
      {"{C\x0C\x22\x38\x4E"s, "CODE-128:12345678\n", "12345678"},
      {"{C\x00\x07\x63"s, "CODE-128:000799\n", "000799"},
      {"{BShop {{42}"s, "CODE-128:Shop {42}\n", "Shop {42}"},
      {"{AAB{C\x0C\x22{Bxy"s, "CODE-128:AB1234xy\n", "AB1234xy"},
      {"{BTab{S\x09"
       "end"s,
       "CODE-128:Tab\tend\n", "Tab end"},
      {"{ANO{Sx"s, "CODE-128:NOx\n", "NOx"},
      {"{A\x01\x1F{B~"s, "CODE-128:\x01\x1F~\n", "  ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const Drawn drawn = DrawAndRead(Code128(c.data));
    ASSERT_TRUE(drawn.result.ok) << drawn.result.error.message;
    EXPECT_EQ(drawn.read, c.read);
    EXPECT_TRUE(drawn.result.page.notes.empty());
    // The job prints no other text, so all text operations joined together are the human-readable
    // line.
    std::string hri;
    for (const DrawOp& op : drawn.result.page.ops)
      if (const auto* text = std::get_if<TextOp>(&op)) hri += text->utf8;
    EXPECT_EQ(hri, c.human_readable);
  }
}

// Data a printer refuses prints nothing; the note says why.
TEST(SymbolReadbackTest, Code128APrinterRefusesIsNotDrawn) {
  struct Case {
    std::string data;
    std::string note;
  } cases[] = {
      {"12345678", "Code 128 data does not start with a code set ({A, {B or {C)"},
      {"{C\x64"s, "Code 128 code set C byte 100 is not a digit pair"},
      {"{Aabc", "Code 128 byte 0x61 is not in code set A"},
      {"{C{S\x01"s, "Code 128 {S not allowed here"},
      {"{B{B1", "Code 128 selects the code set it is in"},
      {"{B", "Code 128 without data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const Drawn drawn = DrawAndRead(Code128(c.data));
    // Refused barcode data is not a parse failure: the job stays ok and the refusal shows up as a
    // note.
    ASSERT_TRUE(drawn.result.ok) << drawn.result.error.message;
    EXPECT_EQ(drawn.read, "");
    ASSERT_EQ(drawn.result.page.notes.size(), 1u);
    // The note points at the start of the barcode command, after the 14 bytes of settings that
    // Code128 writes.
    EXPECT_EQ(drawn.result.page.notes[0].offset, 14u);
    EXPECT_EQ(drawn.result.page.notes[0].text, c.note + ": the printer prints nothing");
    // The command itself is known, so bad data must not be listed as an unknown command.
    EXPECT_TRUE(drawn.result.page.unknown.empty());
  }
}

// A printer prints nothing of a symbol wider than its print area: no clipped bars that a
// scanner might read as other data.
TEST(SymbolReadbackTest, ASymbolWiderThanThePrintAreaIsNotDrawn) {
  // Start, 19 characters and check take 21 x 11 = 231 modules and the stop pattern 13 more, 244 in
  // all. At 2 dots per module that is 488 dots, which fit; at 3 it is 732, which do not.
  const std::string data = "{BRECEIPT-2026-000123";  // 19 characters: 244 modules
  const std::string qr = "https://example.com/receipt/2026/000123?store=0042&till=07&cashier=0815";
  // Three commands: set the module size, store the data, print. The stored length counts three
  // bytes besides the data, and its high byte is fixed at zero, so the data may have at most 252
  // bytes. The s suffixes keep the zero bytes inside the literals.
  const auto qr_job = [&](char size) {
    return "\x1B@\x1D(k\x03\x00\x31\x43"s + size + "\x1D(k"s + static_cast<char>(qr.size() + 3) +
           "\x00\x31\x50\x30"s + qr + "\x1D(k\x03\x00\x31\x51\x30"s;
  };
  // An empty note marks a job that must be drawn. The third job narrows the print area to 256 dots
  // (low byte 0, high byte 1) and drops the leading reset from Code128, so the width is set after
  // the only reset. The QR symbol has 37 modules a side: 222 dots at size 6, 592 at size 16.
  struct Case {
    std::string job;
    std::string read;
    std::string note;
  } cases[] = {
      {Code128(data), "CODE-128:RECEIPT-2026-000123\n", ""},
      {Code128(data, 3), "", "symbol 732 dots wide"},
      {"\x1B@\x1DW\x00\x01"s + Code128(data).substr(2), "",
       "symbol 488 dots wide, wider than the 256"},
      {qr_job(6), "QR-Code:" + qr + "\n", ""},
      {qr_job(16), "", "symbol 592 dots wide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const Drawn drawn = DrawAndRead(c.job);
    ASSERT_TRUE(drawn.result.ok) << drawn.result.error.message;
    EXPECT_EQ(drawn.read, c.read);
    if (c.note.empty()) {
      EXPECT_TRUE(drawn.result.page.notes.empty());
      continue;
    }
    ASSERT_EQ(drawn.result.page.notes.size(), 1u);
    // The table holds just the start of each note, so the wording between the width and the common
    // ending is left open.
    EXPECT_TRUE(drawn.result.page.notes[0].text.starts_with(c.note))
        << drawn.result.page.notes[0].text;
    EXPECT_TRUE(drawn.result.page.notes[0].text.ends_with(": the printer prints nothing"));
    // An empty scan alone would also accept clipped, unreadable bars; this shows that no bitmap
    // was placed at all.
    for (const DrawOp& op : drawn.result.page.ops)
      EXPECT_FALSE(std::holds_alternative<BitmapOp>(op));
  }
}

}  // namespace
}  // namespace jobview
