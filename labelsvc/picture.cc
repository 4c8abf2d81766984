#include "labelsvc/picture.h"

#include <cerrno>
#include <new>

#include "foundation/halftone.h"
#include "foundation/little_endian.h"
#include "foundation/text_file.h"
#include "labelsvc/label_errors.h"

namespace {
// BITMAPFILEHEADER (14 bytes) then BITMAPINFOHEADER (40 bytes), little-endian.
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitCountAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kHeadersSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

ResultCode ParseMonoBitmap(std::string_view file, MonoBitmap* bitmap) {
  const ResultCode bad = OsError(EINVAL);
  if (file.size() < kHeadersSize || !file.starts_with("BM")) return bad;
  if (ReadLe32(file, kInfoSizeAt) < kInfoHeaderSize) return bad;
  const auto width = static_cast<std::int32_t>(ReadLe32(file, kWidthAt));
  const auto height = static_cast<std::int32_t>(ReadLe32(file, kHeightAt));
  if (width <= 0 || height <= 0) return bad;
  if (ReadLe16(file, kBitCountAt) != 1 || ReadLe32(file, kCompressionAt) != 0) return bad;
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
  const std::uint64_t offset = ReadLe32(file, kPixelOffsetAt);
  const std::uint64_t pixel_bytes = stride * static_cast<std::uint64_t>(height);
  if (offset > file.size() || pixel_bytes > file.size() - offset) return bad;
  bitmap->width = static_cast<std::uint32_t>(width);
  bitmap->height = static_cast<std::uint32_t>(height);
  bitmap->stride = static_cast<std::uint32_t>(stride);
  bitmap->pixels =
      file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(pixel_bytes));
  return kSuccess;
}

void AppendGraphicData(const MonoBitmap& bitmap, Epl2Job* job) {
  job->Format(epl2::kGraphicSize, static_cast<unsigned long>(bitmap.row_bytes()),
              static_cast<unsigned long>(bitmap.height));
  for (std::uint32_t i = 0; i < bitmap.height && !job->full(); ++i) job->Append(bitmap.TopRow(i));
  job->Append(epl2::kGraphicEnd);
}

void AppendGraphicData(const GreyPicture& picture, Epl2Job* job) {
  const std::uint32_t row_bytes = (picture.width + 7) / 8;
  job->Format(epl2::kGraphicSize, static_cast<unsigned long>(row_bytes),
              static_cast<unsigned long>(picture.height));
  const std::vector<std::uint8_t> dots = Halftone(picture);
  std::string row(row_bytes, '\0');
  for (std::uint32_t y = 0; y < picture.height && !job->full(); ++y) {
    row.assign(row_bytes, '\xFF');
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      if (dots[static_cast<std::size_t>(y) * picture.width + x]) {
        row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
      }
    }
    job->Append(row);
  }
  job->Append(epl2::kGraphicEnd);
}

namespace {

ResultCode DecodeAndAppend(std::string_view file, Epl2Job* job, std::uint32_t* width,
                           std::uint32_t* height) {
  GreyPicture picture;
  if (!DecodePicture(file, &picture)) return OsError(EINVAL);
  if (width) *width = picture.width;
  if (height) *height = picture.height;
  if (!job) return kSuccess;
  // A 1-bit BMP's stored rows are already the head's dots: sent as they are.
  MonoBitmap bitmap;
  if (picture.mono_bmp_rows && ParseMonoBitmap(file, &bitmap) == kSuccess) {
    AppendGraphicData(bitmap, job);
  } else {
    AppendGraphicData(picture, job);
  }
  return kSuccess;
}

}  // namespace

ResultCode LoadPicture(const std::string& path, Epl2Job* job, std::uint32_t* width,
                       std::uint32_t* height) {
  std::string file;
  ResultCode rc = ReadTextFile(path, &file);
  if (rc == OsError(ENOENT)) return label_error::kPicNotFound;
  if (rc != kSuccess) return rc;
  try {
    return DecodeAndAppend(file, job, width, height);
  } catch (const std::bad_alloc&) {
    return OsError(ENOMEM);
  }
}
