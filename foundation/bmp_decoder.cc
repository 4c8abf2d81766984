// BMP to grey: the file header, a BITMAPINFOHEADER (or a later, longer one), an optional
// palette or bit-field masks, then rows padded to 4 bytes. Every offset is checked against
// the bytes before it is read.
#include <array>
#include <bit>

#include "foundation/grey_picture.h"
#include "foundation/little_endian.h"

namespace {

constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsPerPixelAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kColoursUsedAt = 46;
constexpr std::size_t kMasksAt = 54;             // after a 40-byte header, or inside a longer one
constexpr std::size_t kAlphaMaskAt = 66;         // inside headers of 56 bytes and more
constexpr std::uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kLargestInfoSize = 124;  // BITMAPV5HEADER
constexpr std::uint32_t kUncompressed = 0;       // BI_RGB
constexpr std::uint32_t kBitFields = 3;          // BI_BITFIELDS

// One colour channel described by a mask: where its bits sit and how many there are.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t largest = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    largest = m >> shift;
  }
  [[nodiscard]] std::uint32_t Of(std::uint32_t pixel) const {
    if (largest == 0) return 0;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255ULL / largest);
  }
};

struct Masks {
  Channel red, green, blue, alpha;
};

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool top_down = false;
  int bits = 0;
  std::uint64_t stride = 0;
  std::uint64_t pixels_at = 0;
};

bool ReadLayout(std::string_view b, Layout* l, std::uint32_t* info_size,
                std::uint32_t* compression) {
  if (b.size() < kInfoSizeAt + kInfoHeaderSize || !b.starts_with("BM")) return false;
  *info_size = ReadLe32(b, kInfoSizeAt);
  if (*info_size < kInfoHeaderSize || *info_size > kLargestInfoSize) return false;
  if (kInfoSizeAt + *info_size > b.size()) return false;
  const auto width = static_cast<std::int32_t>(ReadLe32(b, kWidthAt));
  const auto height = static_cast<std::int32_t>(ReadLe32(b, kHeightAt));
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  l->width = static_cast<std::uint32_t>(width);
  l->top_down = height < 0;
  l->height = static_cast<std::uint32_t>(l->top_down ? -height : height);
  if (std::uint64_t{l->width} * l->height > kLargestPicturePixels) return false;
  l->bits = ReadLe16(b, kBitsPerPixelAt);
  *compression = ReadLe32(b, kCompressionAt);
  const bool masked = l->bits == 16 || l->bits == 32;
  if (*compression != kUncompressed && !(*compression == kBitFields && masked)) return false;
  if (l->bits != 1 && l->bits != 4 && l->bits != 8 && l->bits != 24 && !masked) return false;
  l->stride = (std::uint64_t{l->width} * static_cast<std::uint64_t>(l->bits) + 31) / 32 * 4;
  l->pixels_at = ReadLe32(b, kPixelOffsetAt);
  return l->pixels_at <= b.size() && l->stride * l->height <= b.size() - l->pixels_at;
}

// Masks of 16 and 32-bit pixels: given ones with BI_BITFIELDS, else the usual 5-5-5 and 8-8-8.
// An alpha mask is only in headers that have room for one.
bool ReadMasks(std::string_view b, const Layout& l, std::uint32_t info_size,
               std::uint32_t compression, Masks* m) {
  if (compression == kBitFields) {
    if (kMasksAt + 12 > b.size()) return false;
    m->red = Channel(ReadLe32(b, kMasksAt));
    m->green = Channel(ReadLe32(b, kMasksAt + 4));
    m->blue = Channel(ReadLe32(b, kMasksAt + 8));
  } else if (l.bits == 16) {
    m->red = Channel(0x7C00);
    m->green = Channel(0x03E0);
    m->blue = Channel(0x001F);
  } else {
    m->red = Channel(0x00FF0000);
    m->green = Channel(0x0000FF00);
    m->blue = Channel(0x000000FF);
  }
  if (info_size >= kAlphaMaskAt + 4 - kInfoSizeAt) m->alpha = Channel(ReadLe32(b, kAlphaMaskAt));
  return true;
}

// The palette's entries as grey levels; entries the file leaves out read as black.
bool ReadPalette(std::string_view b, const Layout& l, std::uint32_t info_size,
                 std::array<std::uint8_t, 256>* grey, int* dark_index, bool* usable) {
  const std::uint32_t entries = 1u << l.bits;
  std::uint32_t count = ReadLe32(b, kColoursUsedAt);
  if (count == 0 || count > entries) count = entries;
  const std::uint64_t at = kInfoSizeAt + std::uint64_t{info_size};
  grey->fill(0);
  // A 1-bit file's palette only says which index is dark; it has always printed without one.
  const std::uint64_t room = l.pixels_at > at ? (l.pixels_at - at) / 4 : 0;
  if (l.bits == 1) count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, room));
  if (at + std::uint64_t{count} * 4 > b.size()) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = static_cast<std::size_t>(at) + i * 4;
    (*grey)[i] = Luminance(static_cast<std::uint8_t>(b[e + 2]), static_cast<std::uint8_t>(b[e + 1]),
                           static_cast<std::uint8_t>(b[e]));
  }
  // Two entries name the dark one; with fewer (or two alike) index 0 is dark, as ever.
  *usable = count == 2 && (*grey)[0] != (*grey)[1];
  *dark_index = *usable && (*grey)[1] < (*grey)[0] ? 1 : 0;
  return true;
}

std::uint32_t IndexAt(const unsigned char* row, std::uint32_t x, int bits) {
  if (bits == 8) return row[x];
  if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

std::uint32_t PixelAt(const unsigned char* row, std::uint32_t x, int bits) {
  if (bits == 16) return row[x * 2] | row[x * 2 + 1] << 8;
  const unsigned char* p = row + static_cast<std::size_t>(x) * 4;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool DecodeBmp(std::string_view b, GreyPicture* picture) {
  Layout l;
  std::uint32_t info_size = 0, compression = 0;
  if (!ReadLayout(b, &l, &info_size, &compression)) return false;
  Masks masks;
  std::array<std::uint8_t, 256> palette{};
  int dark_index = 0;
  bool usable_palette = false;
  if (l.bits <= 8) {
    if (!ReadPalette(b, l, info_size, &palette, &dark_index, &usable_palette)) return false;
  } else if (l.bits != 24 && !ReadMasks(b, l, info_size, compression, &masks)) {
    return false;
  }
  picture->width = l.width;
  picture->height = l.height;
  picture->grey.assign(static_cast<std::size_t>(l.width) * l.height, 0);
  picture->mono_bmp_rows = l.bits == 1 && dark_index == 0;
  std::vector<std::uint8_t> alpha;
  if (masks.alpha.largest) alpha.assign(picture->grey.size(), 255);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < l.height; ++y) {
    const std::uint64_t file_row = l.top_down ? y : l.height - 1 - y;
    const auto* row =
        reinterpret_cast<const unsigned char*>(b.data() + l.pixels_at + file_row * l.stride);
    std::uint8_t* out = picture->grey.data() + static_cast<std::size_t>(y) * l.width;
    for (std::uint32_t x = 0; x < l.width; ++x) {
      if (l.bits == 1) {
        out[x] = static_cast<int>(IndexAt(row, x, 1)) == dark_index ? 0 : 255;
      } else if (l.bits <= 8) {
        out[x] = palette[IndexAt(row, x, l.bits)];
      } else if (l.bits == 24) {
        out[x] = Luminance(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      } else {
        const std::uint32_t p = PixelAt(row, x, l.bits);
        out[x] = Luminance(masks.red.Of(p), masks.green.Of(p), masks.blue.Of(p));
        if (!alpha.empty()) {
          alpha[static_cast<std::size_t>(y) * l.width + x] =
              static_cast<std::uint8_t>(masks.alpha.Of(p));
          any_alpha = any_alpha || masks.alpha.Of(p) != 0;
        }
      }
    }
  }
  // Many writers leave the alpha bytes 0 throughout: such a picture is opaque, not invisible.
  if (any_alpha) {
    for (std::size_t i = 0; i < alpha.size(); ++i)
      picture->grey[i] = OnWhite(picture->grey[i], alpha[i]);
  }
  picture->black_and_white = true;
  for (std::uint8_t g : picture->grey) {
    if (g != 0 && g != 255) {
      picture->black_and_white = false;
      break;
    }
  }
  return true;
}
