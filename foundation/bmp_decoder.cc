// BMP to grey: pixels of every depth the layout reader accepts (bmp_layout.h), through the
// palette or the colour masks, composited on white where the file has alpha.
#include <array>
#include <bit>

#include "foundation/bmp_layout.h"
#include "foundation/grey_picture.h"

namespace {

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

// The palette's entries as grey levels; entries the file leaves out read as black.
struct GreyPalette {
  std::array<std::uint8_t, 256> grey{};
  int dark_index = 0;
};

GreyPalette ReadGreyPalette(const BmpLayout& l) {
  GreyPalette p;
  for (std::uint32_t i = 0; i < l.palette_size(); ++i) {
    const BmpLayout::Colour c = l.PaletteColour(i);
    p.grey[i] = Luminance(c.red, c.green, c.blue);
  }
  // Two entries name the dark one; with fewer (or two alike) index 0 is dark, as ever.
  const bool usable = l.palette_size() == 2 && p.grey[0] != p.grey[1];
  p.dark_index = usable && p.grey[1] < p.grey[0] ? 1 : 0;
  return p;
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
  BmpLayout l;
  if (!ReadBmpLayout(b, &l)) return false;
  const Masks masks{Channel(l.red_mask), Channel(l.green_mask), Channel(l.blue_mask),
                    Channel(l.alpha_mask)};
  const GreyPalette palette = ReadGreyPalette(l);
  picture->width = l.width;
  picture->height = l.height;
  picture->grey.assign(static_cast<std::size_t>(l.width) * l.height, 0);
  picture->mono_bmp_rows = l.bits_per_pixel == 1 && palette.dark_index == 0;
  std::vector<std::uint8_t> alpha;
  if (masks.alpha.largest) alpha.assign(picture->grey.size(), 255);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < l.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(l.TopRow(y).data());
    std::uint8_t* out = picture->grey.data() + static_cast<std::size_t>(y) * l.width;
    for (std::uint32_t x = 0; x < l.width; ++x) {
      if (l.bits_per_pixel == 1) {
        out[x] = static_cast<int>(IndexAt(row, x, 1)) == palette.dark_index ? 0 : 255;
      } else if (l.bits_per_pixel <= 8) {
        out[x] = palette.grey[IndexAt(row, x, l.bits_per_pixel)];
      } else if (l.bits_per_pixel == 24) {
        out[x] = Luminance(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      } else {
        const std::uint32_t p = PixelAt(row, x, l.bits_per_pixel);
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
