/*
 * Checks the GW bytes that BMP and PNG pictures turn into, at three levels: the parser and row
 * writer on bytes in memory, LoadPicture on files, and RenderEpl2Label for a whole label. A 1 bit
 * means no dot, so a row of 0xFF bytes is blank. Expected strings with NUL bytes are built with an
 * explicit length, which has to change along with the text.
 */
#include "labelsvc/picture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>

#include "labelsvc/epl2_renderer.h"
#include "labelsvc/result_codes.h"
#include "tests/picture_files.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

using labelsvc::ErrorText;  // the texts EXPECT_RESULT_EQ prints
TEST(PictureTest, GraphicDataIsTopRowFirst) {
  // 10 pixels wide: two bytes a row, stored in 4-byte rows.
  std::string bmp = MakeMonoBmp(10, 2, {std::string("\xA5\xC0", 2), std::string("\x0F\x80", 2)});
  BmpLayout bitmap;
  ASSERT_RESULT_EQ(ParseMonoBitmap(bmp, &bitmap), kSuccess);
  Epl2Job job;
  AppendGraphicData(bitmap, &job);
  EXPECT_EQ(job.bytes(), std::string("2,2,\xA5\xC0\x0F\x80\r\n", 10));
}

TEST(PictureTest, PicElementWritesGw) {
  TempDir dir;
  WriteFileOrDie(dir.File("logo.bmp"), MakeMonoBmp(10, 2, {"\xFF\xFF", std::string(2, '\0')}));
  SubstitutionList subs;
  ASSERT_TRUE(subs.SetName("logo"));
  ASSERT_TRUE(subs.SetValue(dir.File("logo.bmp")));
  Epl2Job job;
  ASSERT_RESULT_EQ(
      RenderEpl2Label("<l unit=\"dot\" width=\"8\" height=\"8\"><pic id=\"logo\" x=\"5\" "
                      "y=\"6\"/>",
                      subs, 1, 203, &job),
      kSuccess);
  std::string_view bytes = job.bytes();
  // The length is counted by hand: 10 characters up to the last comma, 4 picture bytes, CR LF, and
  // 4 for the P1 line make 20.
  EXPECT_TRUE(bytes.ends_with(std::string("GW5,6,2,2,\xFF\xFF\0\0\r\nP1\r\n", 20))) << bytes;
}

TEST(PictureTest, LoadPictureReportsSize) {
  TempDir dir;
  // 33 pixels need five bytes of dots but are stored in rows of eight, so a width worked out from
  // row bytes would come out as 40 or 64.
  WriteFileOrDie(dir.File("p.bmp"), MakeMonoBmp(33, 3, {}));
  std::uint32_t width = 0, height = 0;
  ASSERT_RESULT_EQ(LoadPicture(dir.File("p.bmp"), nullptr, &width, &height), kSuccess);
  EXPECT_EQ(width, 33u);
  EXPECT_EQ(height, 3u);
  EXPECT_RESULT_EQ(LoadPicture(dir.File("missing.bmp"), nullptr), labelsvc::kPicNotFound);
}

TEST(PictureTest, MalformedFilesAreRefused) {
  const std::string good = MakeMonoBmp(16, 4, {});
  // Overwrites bytes in place, so the file keeps its length and only the chosen header field is
  // wrong.
  auto with = [&](std::size_t at, std::string bytes) {
    std::string bmp = good;
    bmp.replace(at, bytes.size(), bytes);
    return bmp;
  };
  const std::string cases[] = {
      "",
      "BM",
      good.substr(0, 53),                      // header cut short
      good.substr(0, good.size() - 1),         // last row cut short
      with(0, "XX"),                           // not a BMP
      with(14, std::string("\x0C\0\0\0", 4)),  // an old core header
      MakeMonoBmp(16, 4, {}, 8),               // 8 bits a pixel
      MakeMonoBmp(16, -4, {}),                 // top-down rows
      MakeMonoBmp(0, 4, {}),
      MakeMonoBmp(16, 0, {}),
      with(30, std::string("\x01\0\0\0", 4)),        // compressed
      with(10, std::string("\xFF\xFF\xFF\xFF", 4)),  // pixels past the end
      with(18, std::string("\xFF\xFF\xFF\x7F", 4)),  // huge width
      with(22, std::string("\xFF\xFF\xFF\x7F", 4)),  // huge height
  };
  for (const std::string& bmp : cases) {
    BmpLayout bitmap;
    EXPECT_RESULT_EQ(ParseMonoBitmap(bmp, &bitmap), OsError(EINVAL)) << bmp.size();
  }
}

TEST(PictureTest, OneBitRowsKeepTheirPaddingBitsOnlyWhenSentAsStored) {
  // 10 dots wide, stored rows (top first) A5 FF and 0F 80: six padding bits set, six clear.
  const std::string bottom_up =
      MakeMonoBmp(10, 2, {std::string("\xA5\xFF", 2), std::string("\x0F\x80", 2)});
  // The same rows top-down, and the same picture with its palette white first.
  std::string top_down =
      MakeMonoBmp(10, -2, {std::string("\x0F\x80", 2), std::string("\xA5\xFF", 2)});
  std::string white_first = bottom_up;
  // Bytes 54 to 61 are the palette, two entries of four bytes, and the pixels start at 62.
  // Swapping the palette and inverting the pixel bytes leaves the picture as it was, but the
  // stored bits now mean the opposite, so sending them unchanged would print a negative.
  white_first.replace(54, 8, std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));
  for (std::size_t i = 62; i < white_first.size(); ++i) white_first[i] = ~white_first[i];
  // The 0x80 of the second row holds two picture dots, 1 and 0, and six clear padding bits.
  // Decoding drops the padding, and the row is written with 1 bits there: 10111111 is 0xBF.
  const struct {
    const std::string& file;
    std::string want;
  } cases[] = {
      {bottom_up, std::string("2,2,\xA5\xFF\x0F\x80\r\n", 10)},
      {top_down, std::string("2,2,\xA5\xFF\x0F\xBF\r\n", 10)},  // decoded: padding white
      {white_first, std::string("2,2,\xA5\xFF\x0F\xBF\r\n", 10)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteFileOrDie(dir.File("logo.bmp"), c.file);
    Epl2Job job;
    ASSERT_RESULT_EQ(LoadPicture(dir.File("logo.bmp"), &job), kSuccess);
    EXPECT_EQ(job.bytes(), c.want) << &c - cases;
  }
}

TEST(PictureTest, PictureThatOutgrowsTheJobIsRefused) {
  TempDir dir;
  WriteFileOrDie(dir.File("big.bmp"), MakeMonoBmp(2048, 1100, {}));  // 281,600 bytes of rows
  SubstitutionList subs;
  Epl2Job job;
  // Appending the rows reports nothing when the job is full, it just stops, so the refusal has to
  // come from the label renderer.
  EXPECT_RESULT_EQ(RenderEpl2Label("<l unit=\"dot\" width=\"8\" height=\"8\"><pic id=\"" +
                                       dir.File("big.bmp") + "\"/>",
                                   subs, 1, 203, &job),
                   OsError(ENOBUFS));
}
TEST(PictureTest, EveryPictureFormatWritesTheSameGw) {
  // 16 columns fill two bytes exactly; with padding bits, a BMP sent as stored and the decoded
  // formats could differ. In rows[2] the first eight digits 10101010 become 0x55, since a 1 here
  // is a dot and a dot is a 0 bit.
  std::vector<std::string> rows(5, "0000000011111111");
  rows[2] = "1010101001010101";
  const TestPixels logo = TestPixels::FromRows(rows);
  const std::string files[] = {EncodeBmp(logo, 1),  EncodeBmp(logo, 1, true), EncodeBmp(logo, 8),
                               EncodeBmp(logo, 24), EncodeBmp(logo, 32),      EncodePng(logo)};
  TempDir dir;
  std::string want;
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const std::string path = dir.File("logo" + std::to_string(i));
    WriteFileOrDie(path, files[i]);
    SubstitutionList subs;
    Epl2Job job;
    ASSERT_RESULT_EQ(RenderEpl2Label("<l unit=\"dot\" width=\"8\" height=\"8\"><pic id=\"" + path +
                                         "\" x=\"1\" y=\"2\"/>",
                                     subs, 1, 203, &job),
                     kSuccess)
        << i;
    if (i == 0) {
      want = std::string(job.bytes());
      EXPECT_NE(want.find(std::string("GW1,2,2,5,\xFF\x00\xFF\x00\x55\xAA", 16)),
                std::string::npos);
    }
    EXPECT_EQ(job.bytes(), want) << i;
  }
}

TEST(PictureTest, GreyPictureIsDitheredWithWhitePadding) {
  TestPixels grey;
  grey.width = 12;
  grey.height = 12;
  grey.argb.assign(144, 0xFF808080);
  TempDir dir;
  WriteFileOrDie(dir.File("grey.png"), EncodePng(grey));
  Epl2Job job;
  ASSERT_RESULT_EQ(LoadPicture(dir.File("grey.png"), &job), kSuccess);
  const std::string_view bytes = job.bytes();
  ASSERT_EQ(bytes.substr(0, 5), "2,12,");
  // 5 characters for the "2,12," prefix, 12 rows of two bytes, then CR LF.
  ASSERT_EQ(bytes.size(), 5u + 24 + 2);
  int dots = 0;
  for (std::size_t row = 0; row < 12; ++row) {
    const auto first = static_cast<unsigned char>(bytes[5 + row * 2]);
    const auto second = static_cast<unsigned char>(bytes[6 + row * 2]);
    EXPECT_EQ(second & 0x0F, 0x0F) << row;  // columns past the picture print nothing
    // Dots are the 0 bits: eight places in the first byte and the upper four of the second. A row
    // of 55 5F, for example, counts 4 + 2 = 6.
    dots += 8 - std::popcount(first) + 4 - std::popcount(static_cast<unsigned>(second >> 4));
  }
  EXPECT_NEAR(dots, 72, 4);  // half the 144 dots for mid grey
}

}  // namespace
