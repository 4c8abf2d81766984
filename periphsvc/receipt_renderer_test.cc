/*
 * Pins the exact bytes produced for text lines, barcodes, drawer pulses and pictures, along with
 * the text encoder and code table beneath them. Expected output is spelled in hex through Bytes,
 * so a change in command order or length shows up as a mismatch. The picture tests build BMP and
 * PNG files in memory, run them through RenderImage, and look past an 11-byte prefix: 3 bytes of
 * alignment, 4 of raster command, 2 of row width and 2 of height.
 */
#include "periphsvc/receipt_renderer.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>

#include "periphsvc/bitmap_raster.h"
#include "periphsvc/result_codes.h"
#include "periphsvc/text_encoder.h"
#include "tests/picture_files.h"
#include "tests/result_code_assert.h"

namespace {

using periphsvc::ErrorText;  // the texts EXPECT_RESULT_EQ prints

// Takes ints so that values above 0x7F can be listed without a narrowing error. Zero bytes are
// kept, since the string grows by appending and does not end at a terminator.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(TextLine, BoldCentredHello) {
  TextStyle style;
  style.bold = true;
  style.alignment = Alignment::kCenter;
  EXPECT_EQ(TextLineBytes("Hello", style), Bytes({0x1B, 0x21, 0x08, 0x1B, 0x61, 0x01}) + "Hello" +
                                               Bytes({0x1B, 0x21, 0x00, 0x0D, 0x0A}));
}

// Double width and double height are separate bits, 0x10 and 0x20 in ESC !, which join to 0x30.
// The first three bytes are enough, as the mode command leads the line.
TEST(TextLine, ModeBitsCombine) {
  TextStyle style;
  style.double_width = true;
  style.double_height = true;
  EXPECT_EQ(TextLineBytes("", style).substr(0, 3), Bytes({0x1B, 0x21, 0x30}));
}

// ASCII goes out without a table selection. In "Grüße" the ü selects table 0 and the ß, in the
// same table, adds only its byte; the euro sign needs table 0x34.
TEST(EncodeText, SelectsTableAtFirstNonAscii) {
  EXPECT_EQ(EncodeText("Grüße"), Bytes({0x47, 0x72, 0x1B, 0x74, 0x00, 0x81, 0xE1, 0x65}));
  EXPECT_EQ(EncodeText("€"), Bytes({0x1B, 0x74, 0x34, 0x80}));
  // Each change of table selects again; the same table does not.
  EXPECT_EQ(EncodeText("ü€ü"),
            Bytes({0x1B, 0x74, 0x00, 0x81, 0x1B, 0x74, 0x34, 0x80, 0x1B, 0x74, 0x00, 0x81}));
}

TEST(EncodeText, InvalidUtf8AndWideCharactersPrintQuestionMarks) {
  // The literal is split because 'b' is a hex digit: written together, \xFFb would be read as one
  // escape.
  EXPECT_EQ(EncodeText("a\xFF"
                       "b"),
            Bytes({'a', 0x1B, 0x74, 0x00, '?', 'b'}));
  EXPECT_EQ(EncodeText("\xC3"), Bytes({0x1B, 0x74, 0x00, '?'}));                    // truncated
  // The overlong pair yields one mark per byte, whereas the three-byte surrogate and the four-byte
  // emoji below yield a single mark for the whole sequence.
  EXPECT_EQ(EncodeText("\xC0\xAF"), Bytes({0x1B, 0x74, 0x00, '?', '?'}));           // overlong
  EXPECT_EQ(EncodeText("\xED\xA0\x80"), Bytes({0x1B, 0x74, 0x00, '?'}));            // surrogate
  EXPECT_EQ(EncodeText("\xF0\x9F\x98\x80!"), Bytes({0x1B, 0x74, 0x00, '?', '!'}));  // U+1F600
}

// The limit counts UTF-16 units. U+1F600 needs two of them, so after 1023 letters it is dropped
// whole and the result stays at 1023.
TEST(EncodeText, DecoderStopsAt1024Units) {
  EXPECT_EQ(EncodeText(std::string(2000, 'x')).size(), 1024u);
  // A pair never straddles the limit.
  EXPECT_EQ(DecodeUtf8(std::string(1023, 'x') + "\xF0\x9F\x98\x80").size(), 1023u);
}

// Each row gives a character, the table to select and the byte to send. They include a
// plain-letter substitute (U+0114 as 'E'), a question mark (U+1E80) and a byte of 0 (U+0132).
TEST(CodeTableMap, TellingRows) {
  struct Row {
    char16_t cp;
    int table;
    int byte;
  };
  const Row rows[] = {
      {0x00A0, 0, 0x20},  {0x00A3, 0, 0x9C},  {0x00A4, 2, 0xCF},  {0x00C4, 0, 0x8E},
      {0x00D2, 0, 0x95},  {0x00DF, 0, 0xE1},  {0x00FC, 0, 0x81},  {0x0114, 0, 0x45},
      {0x0132, 0, 0x00},  {0x0152, 16, 0x8C}, {0x03A9, 11, 0xD5}, {0x0410, 17, 0x80},
      {0x05D0, 49, 0xE0}, {0x0627, 32, 0x9F}, {0x1E80, 0, 0x3F},  {0x20AC, 52, 0x80},
      {0x2500, 0, 0xC4},  {0xFEFF, 0, 0x20},
  };
  for (const Row& row : rows) {
    const CodeTableEntry* entry = LookUpCodeTable(row.cp);
    // The cast makes the failure message show the character as a hex number.
    ASSERT_NE(entry, nullptr) << std::hex << static_cast<int>(row.cp);
    EXPECT_EQ(entry->table, row.table) << std::hex << static_cast<int>(row.cp);
    EXPECT_EQ(entry->byte, row.byte) << std::hex << static_cast<int>(row.cp);
  }
  EXPECT_EQ(LookUpCodeTable(0xFFFF), nullptr);  // the end row is no character
  // A well-formed character without a row is sent as 0 after selecting table 0, unlike malformed
  // input, which gives '?'.
  EXPECT_EQ(EncodeText("\xEF\xBF\xBE"), Bytes({0x1B, 0x74, 0x00, 0x00}));  // U+FFFE: no row
}

// In order: alignment, module width 2, height 90 (0x5A), text font, text position 2, then GS k
// with 'A' and the length 12 (0x0C).
TEST(Barcode, UpcaCentredBelow) {
  BarcodeLayout layout{'A', 90, 2, Alignment::kCenter, 2};
  EXPECT_EQ(BarcodeBytes("123456789012", layout),
            Bytes({0x1B, 0x61, 0x01, 0x1D, 0x77, 0x02, 0x1D, 0x68, 0x5A, 0x1D, 0x66, 0x30, 0x1D,
                   0x48, 0x02, 0x1D, 0x6B, 0x41, 0x0C}) +
                "123456789012" + Bytes({0x1B, 0x4A, 0x01, 0x0D, 0x0A}));
}

TEST(Barcode, Code128GetsSetBPrefix) {
  BarcodeLayout layout{'I', 0, 3, Alignment::kLeft, 1};
  const std::string bytes = BarcodeBytes("AB ab 12345", layout);
  EXPECT_NE(
      bytes.find(Bytes({0x1D, 0x6B, 0x49, 0x0D}) + "{BAB ab 12345" + Bytes({0x1B, 0x4A, 0x01})),
      std::string::npos);
  // The 24 bytes are the frame around any linear payload: six three-byte commands, the length
  // byte, the three-byte feed and CR LF. The 13 are the selector and 11 characters.
  EXPECT_EQ(bytes.size(), 24u + 13u);
}

// Offset 3 is just past the alignment command and offset 15 is where GS k starts. A linear width
// of 100 is over the limit and becomes 4, while the QR module size goes out as 100 (0x64).
TEST(Barcode, DefaultWidthAndEmptyData) {
  BarcodeLayout linear{'E', 0, 100, Alignment::kLeft, 0};
  EXPECT_EQ(BarcodeBytes("", linear).substr(3, 3), Bytes({0x1D, 0x77, 0x04}));
  EXPECT_EQ(BarcodeBytes("", linear).substr(15, 4), Bytes({0x1D, 0x6B, 0x45, 0x00}));
  EXPECT_EQ(BarcodeBytes("", linear).size(), 24u);
  BarcodeLayout qr{'1', 0, 100, Alignment::kLeft, 0};
  EXPECT_EQ(BarcodeBytes("X", qr).substr(3, 8),
            Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x64}));
  EXPECT_EQ(BarcodeBytes("X", BarcodeLayout{}), "");
}

// The store length changes with the data: 3 + 3 = 6 for "ABC", and 3 + 4 + 2 = 9 for "01" once the
// GS1 prefix "H149" is added.
TEST(Barcode, QrCodeAndGs1Store) {
  BarcodeLayout qr{'1', 0, 4, Alignment::kRight, 0};
  EXPECT_EQ(BarcodeBytes("ABC", qr),
            Bytes({0x1B, 0x61, 0x02, 0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x04,
                   0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x41, 0x34, 0x1D, 0x28, 0x6B,
                   0x06, 0x00, 0x31, 0x50, 0x30, 'A',  'B',  'C',  0x1D, 0x28, 0x6B,
                   0x03, 0x00, 0x31, 0x51, 0x30, 0x1B, 0x4A, 0x00, 0x0D, 0x0A}));
  BarcodeLayout gs1{'3', 0, 4, Alignment::kLeft, 0};
  EXPECT_NE(BarcodeBytes("01", gs1).find(Bytes({0x1D, 0x28, 0x6B, 0x09, 0x00, 0x33, 0x50, 0x30}) +
                                         "H14901"),
            std::string::npos);
}

TEST(Symbology, Names) {
  EXPECT_EQ(SymbologyCode("UPCA_S"), 'A');
  EXPECT_EQ(SymbologyCode("Code128_Parsed"), 'I');
  EXPECT_EQ(SymbologyCode("QRCode"), '1');
  EXPECT_EQ(SymbologyCode("qrcode"), std::nullopt);
}

TEST(Drawer, KickBytes) {
  EXPECT_EQ(DrawerKickBytes(1), Bytes({0x1B, 0x70, 0x30, 0x25, 0xFF}));
  EXPECT_EQ(DrawerKickBytes(2), Bytes({0x1B, 0x70, 0x31, 0x25, 0xFF}));
}

// Ten dots need two bytes per row, leftmost dot in the top bit, so "1000000001" becomes 80 40. A
// printable width of 0 keeps the picture's own size.
TEST(Image, HeaderAndBottomUpRows) {
  const std::string bmp = DotsBmp({"1000000001", "0100000000"});
  std::string bytes;
  ASSERT_EQ(RenderImage(bmp, 0, 100, Alignment::kCenter, &bytes), 0u);
  EXPECT_EQ(bytes, Bytes({0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x30, 0x02, 0x00, 0x02, 0x00, 0x80,
                          0x40, 0x40, 0x00}));
  // Top-down files give the same raster.
  std::string top_down;
  ASSERT_EQ(RenderImage(DotsBmp({"1000000001", "0100000000"}, true), 0, 100, Alignment::kCenter,
                        &top_down),
            0u);
  EXPECT_EQ(top_down, bytes);
}

// 128 dots on 512-dot paper is a factor of 4, so 8 rows become 32.
TEST(Image, ScaledToPrintableWidth) {
  std::vector<std::string> rows(8, std::string(128, '0'));
  rows[0] = std::string(128, '1');
  const std::string bmp = DotsBmp(rows);
  std::string bytes;
  ASSERT_EQ(RenderImage(bmp, 512, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(7, 4), Bytes({64, 0, 32, 0}));  // 64 bytes per row, 4x as tall
  EXPECT_EQ(bytes.size(), 11u + 64 * 32);
  EXPECT_EQ(bytes.substr(11, 64), std::string(64, '\xFF'));
  EXPECT_EQ(bytes.substr(11 + 64, 64), std::string(64, '\xFF'));  // row 1 is source row 0
  // Printed row r takes source row r / 4 with halves rounded up: row 1 (0.25) still reads black
  // row 0, but row 2 (0.5) already reads white row 1.
  EXPECT_EQ(bytes.substr(11 + 2 * 64, 64), std::string(64, '\0'));
  ASSERT_EQ(RenderImage(bmp, 0, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(7, 4), Bytes({16, 0, 8, 0}));
  // Half the paper; wider than the paper is held to the paper.
  ASSERT_EQ(RenderImage(bmp, 512, 50, Alignment::kLeft, &bytes), 0u);
  // 50 percent of 512 is 256 dots, or 32 bytes per row, and twice the source height.
  EXPECT_EQ(bytes.substr(7, 4), Bytes({32, 0, 16, 0}));
  ASSERT_EQ(RenderImage(bmp, 512, 300, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(7, 4), Bytes({64, 0, 32, 0}));
}

TEST(Image, OddWidthKeepsColumns) {
  // Width 12 doubled to 24: halves round up, so the last dot covers the last three columns.
  const std::string bmp = DotsBmp({"100000000001", "100000000001"});
  std::string bytes;
  ASSERT_EQ(RenderImage(bmp, 24, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(7, 4), Bytes({3, 0, 4, 0}));
  // Column 21 maps to 10.5, which rounds up to the last source dot, 11; columns 22 and 23 use it
  // too, giving 0x07. Column 1 maps to 0.5 and rounds to white dot 1, so the first dot covers just
  // one column (0x80).
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(bytes.substr(11 + row * 3, 3), Bytes({0x80, 0x00, 0x07})) << row;
  }
}

TEST(Image, UnscaledOneBitRowsKeepTheirPaddingBits) {
  // 10 dots wide: the top row's stored padding bits set, the bottom row's clear.
  std::string bmp = EncodeBmp(TestPixels::FromRows({"1000000001", "0100000000"}), 1);
  // 62 is the 14-byte file header, the 40-byte info header and two 4-byte palette entries. BMP
  // rows are padded to 4 bytes, so the top row, stored second, starts 4 bytes later.
  constexpr std::size_t kTopRowAt = 62 + 4;  // headers, palette, then the bottom row first
  // The second byte of a 10-dot row holds two dots and six padding bits, the 0x3F set here.
  bmp[kTopRowAt + 1] = static_cast<char>(bmp[kTopRowAt + 1] | 0x3F);
  std::string bytes;
  ASSERT_EQ(RenderImage(bmp, 0, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(11), Bytes({0x80, 0x40, 0x40, 0x3F}));  // as stored, inverted
  // Palette white first: printed as the picture shows, padding bits not printed.
  std::string white_first = bmp;
  // Swapping the palette and then inverting the pixel data leaves the picture the same while
  // reversing what the stored bits mean. The explicit length 8 is needed because the literal
  // contains zero bytes.
  white_first.replace(54, 8, std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));
  for (std::size_t i = 62; i < white_first.size(); ++i) white_first[i] = ~white_first[i];
  ASSERT_EQ(RenderImage(white_first, 0, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_EQ(bytes.substr(11), Bytes({0x80, 0x40, 0x40, 0x00}));
}

TEST(Image, HostileFilesAreRefused) {
  const std::string good = DotsBmp(std::vector<std::string>(4, std::string(16, '1')));
  std::string bytes;
  // Overwrites one little-endian 32-bit header field in a copy of the valid file, so each case
  // differs from a printable picture in one place. In a BMP, 10 holds the pixel data offset, 18
  // the width, 22 the height, 28 the bits per pixel and 30 the compression.
  auto with32 = [&](int at, std::uint32_t v) {
    std::string f = good;
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return f;
  };
  const std::string cases[] = {
      "",
      "BM",
      good.substr(0, good.size() - 1),  // truncated pixel data
      good.substr(0, 40),               // truncated header
      with32(18, 0),                    // width 0
      with32(22, 0),                    // height 0
      with32(18, 0x7FFFFFFF),           // enormous width
      with32(22, 0x80000000),           // enormous top-down height
      with32(10, 0xFFFFFFF0),           // pixel data beyond the file
      with32(28, 24),                   // 24 bits per pixel, with 1-bit rows
      "\x89PNG\r\n\x1A\n" + good,       // PNG signature, BMP inside
      with32(30, 1),                    // compressed
      "XX" + good.substr(2),            // not a BMP
  };
  for (const std::string& file : cases) {
    EXPECT_RESULT_EQ(RenderImage(file, 576, 100, Alignment::kLeft, &bytes), kBadBitmap)
        << file.size();
  }
  // A raster that fits the file but not the shared print buffer, before and after scaling.
  const std::string tall = DotsBmp(std::vector<std::string>(60000, "10000000"));
  EXPECT_EQ(RenderImage(tall, 0, 100, Alignment::kLeft, &bytes), 0u);
  EXPECT_RESULT_EQ(RenderImage(tall, 2048, 100, Alignment::kLeft, &bytes), kBadBitmap);
}

TEST(Image, EveryPictureFormatPrintsTheSameDots) {
  // The rows differ when mirrored or turned upside down, so a format read in the wrong direction
  // would not match.
  std::vector<std::string> rows(6, "0000000011111111");
  rows[1] = "1010101001010101";
  rows[4] = "1111111100000000";
  const TestPixels logo = TestPixels::FromRows(rows);
  const std::string files[] = {EncodeBmp(logo, 8), EncodeBmp(logo, 24, true), EncodeBmp(logo, 32),
                               EncodePng(logo)};
  // Paper 0 prints unscaled; 48 and 576 enlarge the 16 dots by 3 and 36. The 1-bit BMP serves as
  // the reference for the other formats.
  for (const std::uint16_t paper : {0, 48, 576}) {
    std::string want;
    ASSERT_EQ(RenderImage(EncodeBmp(logo, 1), paper, 100, Alignment::kLeft, &want), 0u);
    for (const std::string& file : files) {
      std::string got;
      ASSERT_EQ(RenderImage(file, paper, 100, Alignment::kLeft, &got), 0u);
      EXPECT_EQ(got, want) << paper << " " << file.size();
    }
  }
}

TEST(Image, PhotoIsDitheredAfterScaling) {
  // A grey ramp 64 wide printed on 256 dots: each source pixel becomes 4 x 4 dots.
  TestPixels ramp;
  ramp.width = 64;
  ramp.height = 16;
  double wanted = 0;
  for (std::uint32_t y = 0; y < ramp.height; ++y) {
    for (std::uint32_t x = 0; x < ramp.width; ++x) {
      const std::uint32_t g = x * 4;
      // The multiplication copies the grey value into red, green and blue, under full alpha.
      ramp.argb.push_back(0xFF000000 | g * 0x010101);
      wanted += (255 - g) / 255.0;
    }
  }
  // The expected share of black dots. Grey runs from 0 to 252 with a mean of 126, so this is 129 /
  // 255, about 0.506.
  wanted /= ramp.width * ramp.height;
  for (const std::string& file : {EncodeBmp(ramp, 24), EncodePng(ramp)}) {
    std::string bytes;
    ASSERT_EQ(RenderImage(file, 256, 100, Alignment::kLeft, &bytes), 0u);
    ASSERT_EQ(bytes.substr(7, 4), Bytes({32, 0, 64, 0}));
    std::size_t dots = 0;
    std::set<std::string> distinct_rows;
    // Counts black dots past the 11-byte prefix. The cast is needed because std::popcount accepts
    // unsigned types only.
    for (std::size_t i = 11; i < bytes.size(); ++i)
      dots += std::popcount(static_cast<unsigned char>(bytes[i]));
    for (std::size_t row = 0; row < 64; ++row)
      distinct_rows.insert(bytes.substr(11 + row * 32, 32));
    EXPECT_NEAR(static_cast<double>(dots) / (256 * 64), wanted, 0.02);
    // Grey depends on x alone, so all source rows are equal, and plain thresholding would leave a
    // single distinct printed row.
    EXPECT_GT(distinct_rows.size(), 4u);  // dithered dot by dot, not blown-up pixels
  }
}

}  // namespace
