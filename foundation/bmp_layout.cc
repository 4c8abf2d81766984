/*
 * Checks a BMP's headers and turns them into sizes, masks and views into the caller's bytes,
 * copying no pixels. ReadBmpLayout runs the steps in a fixed order: size first, then the pixel
 * rows whose stride depends on it, then the palette or the masks. Each step returns false as soon
 * as a value is out of range or would reach past the end of the file. BmpPixelBytes shares the
 * size step to work from the first bytes alone.
 */
#include "foundation/bmp_layout.h"

#include <algorithm>
#include <climits>

#include "foundation/grey_picture.h"
#include "foundation/little_endian.h"

namespace {

// BITMAPFILEHEADER (14 bytes), then the info header whose first field is its own size.
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsPerPixelAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kColoursUsedAt = 46;
constexpr std::size_t kMasksAt =
    54;  // red, green, blue: after a 40-byte header, or in a longer one
constexpr std::size_t kMaskSize = 4;
constexpr std::size_t kAlphaMaskAt = 66;         // inside headers of 56 bytes and more
constexpr std::uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kLargestInfoSize = 124;  // BITMAPV5HEADER
constexpr std::uint32_t kUncompressed = 0;       // BI_RGB
constexpr std::uint32_t kBitFields = 3;          // BI_BITFIELDS
constexpr std::size_t kPaletteEntrySize = 4;     // blue, green, red, reserved

bool HasMasks(int bits) { return bits == 16 || bits == 32; }

// Reads nothing beyond byte 33, so it also works on the short head that BmpPixelBytes accepts.
bool ReadSize(std::string_view file, BmpLayout* layout) {
  const auto width = static_cast<std::int32_t>(ReadLe32(file, kWidthAt));
  const auto height = static_cast<std::int32_t>(ReadLe32(file, kHeightAt));
  // INT32_MIN has no positive counterpart in 32 bits, so negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  layout->width = static_cast<std::uint32_t>(width);
  layout->top_down = height < 0;
  layout->height = static_cast<std::uint32_t>(layout->top_down ? -height : height);
  // Multiplied in 64 bits, because the product of two 31-bit sizes can exceed 32.
  if (std::uint64_t{layout->width} * layout->height > kLargestPicturePixels) return false;
  layout->bits_per_pixel = ReadLe16(file, kBitsPerPixelAt);
  const int bits = layout->bits_per_pixel;
  const std::uint32_t compression = ReadLe32(file, kCompressionAt);
  layout->uncompressed = compression == kUncompressed;
  if (!layout->uncompressed && !(compression == kBitFields && HasMasks(bits))) return false;
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || HasMasks(bits);
}

// Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) /
// 32 = 8 words, 32 bytes.
std::uint64_t Stride(const BmpLayout& layout) {
  return (std::uint64_t{layout.width} * static_cast<std::uint64_t>(layout.bits_per_pixel) + 31) /
         32 * 4;
}

bool ReadPixels(std::string_view file, BmpLayout* layout) {
  const std::uint64_t stride = Stride(*layout);
  const std::uint64_t at = ReadLe32(file, kPixelOffsetAt);
  // The offset is compared first, so the subtraction cannot wrap below zero.
  if (at > file.size() || stride * layout->height > file.size() - at) return false;
  layout->stride = static_cast<std::uint32_t>(stride);
  layout->pixels =
      file.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(stride * layout->height));
  return true;
}

// The entries the header counts (all 2^bits when it counts none or too many). A 1-bit file's
// palette only says which index is dark and it has always printed without one: its entries
// are those that fit before the pixels.
bool ReadPalette(std::string_view file, std::uint32_t info_size, BmpLayout* layout) {
  // At most 256, as only depths up to 8 bits get here.
  const std::uint32_t entries = 1u << layout->bits_per_pixel;
  std::uint64_t count = ReadLe32(file, kColoursUsedAt);
  if (count == 0 || count > entries) count = entries;
  const std::uint64_t at = kInfoSizeAt + std::uint64_t{info_size};
  // Recovers the pixel offset from the view, so ReadPixels must have run before.
  const std::uint64_t pixels_at = static_cast<std::uint64_t>(layout->pixels.data() - file.data());
  if (layout->bits_per_pixel == 1) {
    // With a 40-byte header the palette starts at 54: pixels at 62 leave room for (62 - 54) / 4 =
    // 2 entries, pixels at 54 for none.
    count = std::min(count, pixels_at > at ? (pixels_at - at) / kPaletteEntrySize : 0);
  }
  if (at + count * kPaletteEntrySize > file.size()) return false;
  layout->palette = file.substr(static_cast<std::size_t>(at),
                                static_cast<std::size_t>(count * kPaletteEntrySize));
  return true;
}

bool ReadMasks(std::string_view file, std::uint32_t info_size, BmpLayout* layout) {
  if (!layout->uncompressed) {
    // The masks end at byte 66, while the caller has only made sure of 54 for a 40-byte header.
    if (kMasksAt + 3 * kMaskSize > file.size()) return false;
    layout->red_mask = ReadLe32(file, kMasksAt);
    layout->green_mask = ReadLe32(file, kMasksAt + kMaskSize);
    layout->blue_mask = ReadLe32(file, kMasksAt + 2 * kMaskSize);
  } else if (layout->bits_per_pixel == 16) {
    layout->red_mask = 0x7C00;
    layout->green_mask = 0x03E0;
    layout->blue_mask = 0x001F;
  } else {
    layout->red_mask = 0x00FF0000;
    layout->green_mask = 0x0000FF00;
    layout->blue_mask = 0x000000FF;
  }
  // True from a header size of 56 on: 14 + 56 = 70 = 66 + 4. The caller has checked that the
  // header lies inside the file, so the read does too.
  if (kInfoSizeAt + info_size >= kAlphaMaskAt + kMaskSize) {
    layout->alpha_mask = ReadLe32(file, kAlphaMaskAt);
  }
  return true;
}

}  // namespace

std::uint32_t BmpLayout::palette_size() const {
  return static_cast<std::uint32_t>(palette.size() / kPaletteEntrySize);
}

BmpLayout::Colour BmpLayout::PaletteColour(std::uint32_t index) const {
  // Entries are stored blue first, hence the reversed indexes below; the fourth byte is ignored.
  const std::string_view entry = palette.substr(index * kPaletteEntrySize, kPaletteEntrySize);
  return {static_cast<std::uint8_t>(entry[2]), static_cast<std::uint8_t>(entry[1]),
          static_cast<std::uint8_t>(entry[0])};
}

// Leaves out the padding: 10 pixels of 1 bit take 2 bytes here, though the stride is 4.
std::uint32_t BmpLayout::row_bytes() const {
  return static_cast<std::uint32_t>(
      (std::uint64_t{width} * static_cast<std::uint64_t>(bits_per_pixel) + 7) / 8);
}

std::string_view BmpLayout::TopRow(std::uint32_t y) const {
  // For a bottom-up picture of height 3, row 0 from the top is stored row 2.
  const std::uint32_t stored = top_down ? y : height - 1 - y;
  return pixels.substr(static_cast<std::size_t>(stored) * stride, stride);
}

bool ReadBmpLayout(std::string_view file, BmpLayout* layout) {
  *layout = BmpLayout{};
  // These 54 bytes cover every fixed field read later, the last being the colour count at 46 to
  // 49.
  if (file.size() < kInfoSizeAt + kInfoHeaderSize || !file.starts_with(kBmpSignature)) return false;
  const std::uint32_t info_size = ReadLe32(file, kInfoSizeAt);
  if (info_size < kInfoHeaderSize || info_size > kLargestInfoSize) return false;
  if (kInfoSizeAt + info_size > file.size()) return false;
  if (!ReadSize(file, layout) || !ReadPixels(file, layout)) return false;
  if (layout->bits_per_pixel <= 8) return ReadPalette(file, info_size, layout);
  if (HasMasks(layout->bits_per_pixel)) return ReadMasks(file, info_size, layout);
  return true;
}

std::uint64_t BmpPixelBytes(std::string_view head) {
  BmpLayout layout;
  // 34 bytes reach the end of the compression field, the last one ReadSize needs.
  if (head.size() < kCompressionAt + 4 || !head.starts_with(kBmpSignature) ||
      !ReadSize(head, &layout)) {
    return 0;
  }
  return Stride(layout) * layout.height;
}
