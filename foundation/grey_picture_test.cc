#include "foundation/grey_picture.h"

#include <gtest/gtest.h>

#include <numeric>

#include "foundation/halftone.h"
#include "tests/picture_files.h"

namespace {

const std::vector<std::string> kLogo = {
    "1100110011",
    "0000000001",
    "1111100000",
};

GreyPicture Decoded(const std::string& file) {
  GreyPicture picture;
  EXPECT_TRUE(DecodePicture(file, &picture)) << file.size();
  return picture;
}

TEST(GreyPicture, EveryFormatGivesTheSamePixels) {
  const TestPixels logo = TestPixels::FromRows(kLogo);
  const GreyPicture want = Decoded(EncodeBmp(logo, 1));
  ASSERT_EQ(want.width, 10u);
  ASSERT_EQ(want.height, 3u);
  EXPECT_EQ(want.grey[0], 0);
  EXPECT_EQ(want.grey[2], 255);
  EXPECT_EQ(want.grey[19], 0);
  EXPECT_TRUE(want.black_and_white);
  EXPECT_TRUE(want.mono_bmp_rows);
  const std::string files[] = {
      EncodeBmp(logo, 1, true), EncodeBmp(logo, 4),
      EncodeBmp(logo, 8, true), EncodeBmp(logo, 24),
      EncodeBmp(logo, 32),      EncodeBmp(logo, 32, true, BmpKind::kBitFieldsWithAlpha),
      EncodePng(logo),
  };
  for (const std::string& file : files) {
    const GreyPicture got = Decoded(file);
    EXPECT_EQ(got.grey, want.grey) << file.size();
    EXPECT_TRUE(got.black_and_white) << file.size();
  }
}

TEST(GreyPicture, ColourAndTransparencyOnWhite) {
  TestPixels p;
  p.width = 4;
  p.height = 1;
  // Red, opaque grey 100, half-transparent black, fully transparent black.
  p.argb = {0xFFFF0000, 0xFF646464, 0x80000000, 0x00000000};
  const GreyPicture png = Decoded(EncodePng(p));
  EXPECT_EQ(png.grey, (std::vector<std::uint8_t>{76, 100, 127, 255}));
  EXPECT_FALSE(png.black_and_white);
  const GreyPicture bmp = Decoded(EncodeBmp(p, 32, false, BmpKind::kBitFieldsWithAlpha));
  EXPECT_EQ(bmp.grey, (std::vector<std::uint8_t>{76, 100, 127, 255}));
  // BGRX files leave the fourth byte 0: opaque, not invisible.
  EXPECT_EQ(Decoded(EncodeBmp(p, 24)).grey, (std::vector<std::uint8_t>{76, 100, 0, 0}));
  EXPECT_EQ(Decoded(EncodeBmp(p, 32)).grey, (std::vector<std::uint8_t>{76, 100, 0, 0}));
}

TEST(GreyPicture, OneBitPaletteNamesTheDarkIndex) {
  std::string file = EncodeBmp(TestPixels::FromRows(kLogo), 1);
  const std::vector<std::uint8_t> want = Decoded(file).grey;
  // The same dots with the palette swapped: white first, black second.
  std::string swapped = file;
  swapped.replace(54, 8, std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));
  for (std::size_t i = 62; i < swapped.size(); ++i) swapped[i] = static_cast<char>(~swapped[i]);
  const GreyPicture inverted = Decoded(swapped);
  EXPECT_EQ(inverted.grey, want);
  EXPECT_FALSE(inverted.mono_bmp_rows);
  // No palette to tell (two black entries, or none at all): entry 0 is dark, as ever.
  file.replace(54, 8, std::string(8, '\0'));
  EXPECT_EQ(Decoded(file).grey, want);
  EXPECT_TRUE(Decoded(file).mono_bmp_rows);
}

TEST(GreyPicture, HostileFilesAreRefusedWithinTheirBytes) {
  const TestPixels logo = TestPixels::FromRows(kLogo);
  auto with32 = [](std::string f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return f;
  };
  const std::string bmp8 = EncodeBmp(logo, 8);
  const std::string bmp32 = EncodeBmp(logo, 32, false, BmpKind::kBitFieldsWithAlpha);
  const std::string png = EncodePng(logo);
  std::string huge_png = png;
  huge_png.replace(16, 8, std::string("\0\0\x7F\xFF\0\0\x7F\xFF", 8));
  const std::string cases[] = {
      "",
      "BM",
      "XX" + bmp8.substr(2),
      png.substr(0, 8),
      with32(bmp8, 14, 12),                           // an old core header
      with32(bmp8, 14, 0xFFFFFFF0),                   // header longer than the file
      with32(bmp8, 18, 0),                            // width 0
      with32(bmp8, 22, 0),                            // height 0
      with32(bmp8, 22, 0x80000000),                   // a height with no positive twin
      with32(bmp8, 18, 0x7FFFFFFF),                   // enormous width
      with32(bmp8, 10, 0xFFFFFFF0),                   // pixels beyond the file
      with32(bmp8, 46, 256).substr(0, 54 + 4 * 255),  // palette cut short
      with32(bmp8, 28, 2),                            // 2 bits a pixel
      with32(bmp8, 30, 1),                            // run-length compressed
      with32(bmp8, 30, 3),                            // bit fields on palette pixels
      with32(bmp32, 30, 2),
      huge_png,  // 32767 x 32767 in a few bytes
      png.substr(0, 12) + "JUNK" + png.substr(16),
  };
  GreyPicture picture;
  for (const std::string& file : cases) EXPECT_FALSE(DecodePicture(file, &picture)) << file.size();
  // Every cut short: nothing read past the end (the sanitizer build watches).
  for (const std::string& file : {bmp8, bmp32, EncodeBmp(logo, 4), png}) {
    for (std::size_t n = 0; n < file.size(); ++n) {
      EXPECT_FALSE(DecodePicture(file.substr(0, n), &picture)) << n << " of " << file.size();
    }
  }
}

TEST(Halftone, BlackAndWhiteIsExactGreyIsDithered) {
  const GreyPicture logo = Decoded(EncodeBmp(TestPixels::FromRows(kLogo), 24));
  const std::vector<std::uint8_t> dots = Halftone(logo);
  for (std::size_t i = 0; i < dots.size(); ++i) EXPECT_EQ(dots[i], logo.grey[i] == 0 ? 1 : 0) << i;

  // A photo-like gradient: dark top left to white bottom right.
  GreyPicture photo;
  photo.width = 200;
  photo.height = 120;
  photo.black_and_white = false;
  double wanted = 0;
  for (std::uint32_t y = 0; y < photo.height; ++y) {
    for (std::uint32_t x = 0; x < photo.width; ++x) {
      const auto g = static_cast<std::uint8_t>((x + y) * 255 / (photo.width + photo.height - 2));
      photo.grey.push_back(g);
      wanted += (255 - g) / 255.0;
    }
  }
  const std::vector<std::uint8_t> dithered = Halftone(photo);
  const double got = std::accumulate(dithered.begin(), dithered.end(), 0.0);
  EXPECT_NEAR(got / dithered.size(), wanted / dithered.size(), 0.02);
  // Grey levels print as a mixture, not as a threshold's solid halves.
  EXPECT_EQ(dithered.front(), 1);
  EXPECT_EQ(dithered.back(), 0);
  const std::size_t middle = 60 * 200 + 40;  // grey about 100 (of 255)
  const double share =
      std::accumulate(dithered.begin() + middle, dithered.begin() + middle + 20, 0.0) / 20;
  EXPECT_GT(share, 0.3);
  EXPECT_LT(share, 0.9);
}

TEST(GreyPicture, LargestPictureFileBoundsEveryPictureByItsHeader) {
  const TestPixels logo = TestPixels::FromRows(kLogo);
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    const std::string file = EncodeBmp(logo, bits);
    EXPECT_GE(LargestPictureFile(file.substr(0, kPictureHeadSize)), file.size()) << bits;
  }
  const std::string png = EncodePng(logo);
  EXPECT_GE(LargestPictureFile(png.substr(0, kPictureHeadSize)), png.size());

  // 10 x 3 at 1 bit: three rows of 4 bytes. At 16 bits a row is 20 bytes, padded to 20.
  EXPECT_EQ(LargestPictureFile(EncodeBmp(logo, 1).substr(0, kPictureHeadSize)),
            3 * 4 + kPictureOtherBytes);
  EXPECT_EQ(LargestPictureFile(EncodeBmp(logo, 16).substr(0, kPictureHeadSize)),
            3 * 20 + kPictureOtherBytes);
  // PNG: 3 rows of a filter byte, 10 pixels of 8 bytes and one more, 7 for the passes;
  // twice that for compression and chunk framing.
  EXPECT_EQ(LargestPictureFile(png.substr(0, kPictureHeadSize)),
            2 * (3 * (10 * 8 + 2) + 7) + kPictureOtherBytes);

  // Heads DecodePicture refuses whatever follows: no file may be larger than them.
  std::string too_many = EncodeBmp(logo, 1);
  too_many[18] = '\xFF';  // 16,777,215 wide and 3 high: past the pixel limit
  too_many[19] = '\xFF';
  too_many[20] = '\xFF';
  std::string no_width = EncodeBmp(logo, 1);
  no_width.replace(18, 4, std::string(4, '\0'));
  std::string png_without_ihdr = png;
  png_without_ihdr[12] = 'X';
  const std::string heads[] = {"",
                               "BM",
                               "GIF89a" + std::string(60, '\0'),
                               std::string("\x89PNG\r\n\x1A\n", 8) + std::string(56, '\0'),
                               too_many,
                               no_width,
                               png_without_ihdr};
  for (const std::string& head : heads) {
    EXPECT_EQ(LargestPictureFile(head.substr(0, kPictureHeadSize)), 0u) << head.size();
  }
}

}  // namespace
