#include "foundation/halftone.h"

#include <algorithm>

namespace {

// Floyd-Steinberg rather than an ordered pattern: at 203 dpi an 8x8 ordered cell is a
// visible cross-hatch 1 mm across and softens the edges of logos and small type, while
// error diffusion keeps edges where they are and the mean darkness of every area right.
// A thermal head prints a lone dot as cleanly as a cluster (it has no ink to spread), so
// the dispersed dots diffusion makes cost nothing on paper.
std::vector<std::uint8_t> Diffuse(const GreyPicture& picture) {
  const std::size_t w = picture.width;
  std::vector<std::uint8_t> dots(picture.grey.size(), 0);
  // Errors carried to this row and the next, in 1/16ths of a grey level; one cell of
  // margin on each side so the edge pixels need no test.
  std::vector<int> current(w + 2, 0), next(w + 2, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const int wanted = picture.At(static_cast<std::uint32_t>(x), y) * 16 + current[x + 1];
      const bool dot = wanted < 128 * 16;
      dots[y * w + x] = dot ? 1 : 0;
      const int error = wanted - (dot ? 0 : 255 * 16);
      current[x + 2] += error * 7 / 16;
      next[x] += error * 3 / 16;
      next[x + 1] += error * 5 / 16;
      next[x + 2] += error / 16;
    }
    std::swap(current, next);
    std::fill(next.begin(), next.end(), 0);
  }
  return dots;
}

}  // namespace

std::vector<std::uint8_t> Halftone(const GreyPicture& picture) {
  if (!picture.black_and_white) return Diffuse(picture);
  std::vector<std::uint8_t> dots(picture.grey.size());
  std::transform(picture.grey.begin(), picture.grey.end(), dots.begin(),
                 [](std::uint8_t g) { return g == 0 ? 1 : 0; });
  return dots;
}

GreyPicture SampledAt(const GreyPicture& picture, const std::vector<std::uint32_t>& columns,
                      const std::vector<std::uint32_t>& rows) {
  GreyPicture out;
  out.width = static_cast<std::uint32_t>(columns.size());
  out.height = static_cast<std::uint32_t>(rows.size());
  out.black_and_white = picture.black_and_white;
  out.grey.resize(columns.size() * rows.size());
  std::uint8_t* to = out.grey.data();
  for (std::uint32_t sy : rows) {
    for (std::uint32_t sx : columns) *to++ = picture.At(sx, sy);
  }
  return out;
}

GreyPicture ScaleNearest(const GreyPicture& picture, std::uint32_t width, std::uint32_t height,
                         double ratio) {
  const auto sources = [ratio](std::uint32_t count, std::uint32_t source_count) {
    std::vector<std::uint32_t> at(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      at[i] =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(i / ratio + 0.5), source_count - 1);
    }
    return at;
  };
  return SampledAt(picture, sources(width, picture.width), sources(height, picture.height));
}
