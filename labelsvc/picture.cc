/*
 * Turns a picture file into the data part of an EPL2 GW command. LoadPicture reads the file and
 * maps its failures, DecodeAndAppend decodes it, and one of the two AppendGraphicData functions
 * writes it: stored rows go out unchanged, other pictures through Halftone. Both stop adding rows
 * once the job is full and report nothing.
 */
#include "labelsvc/picture.h"

#include <new>

#include "foundation/halftone.h"
#include "foundation/os_errors.h"
#include "foundation/picture_file.h"
#include "labelsvc/result_codes.h"

ResultCode ParseMonoBitmap(std::string_view file, BmpLayout* bitmap) {
  // Top-down files have always printed through their decoded picture, padding bits white.
  if (!ReadBmpLayout(file, bitmap) || bitmap->bits_per_pixel != 1 || bitmap->top_down) {
    return os_error::kInvalidArgument;
  }
  return kSuccess;
}

void AppendGraphicData(const BmpLayout& bitmap, Epl2Job* job) {
  const std::uint32_t row_bytes = bitmap.row_bytes();
  job->Format(epl2::kGraphicSize, static_cast<unsigned long>(row_bytes),
              static_cast<unsigned long>(bitmap.height));
  for (std::uint32_t i = 0; i < bitmap.height && !job->full(); ++i) {
    // BMP rows are stored padded to four bytes; the cut leaves what the dots need, 2 of 4 bytes
    // for 10 pixels.
    job->Append(bitmap.TopRow(i).substr(0, row_bytes));
  }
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
        // Clears the dot's bit, with the leftmost pixel in the highest bit: x = 9 is byte 1, mask
        // 0x40. Bits past the width keep the 1 from assign and print nothing.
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
  if (!DecodePicture(file, &picture)) return os_error::kInvalidArgument;
  if (width) *width = picture.width;
  if (height) *height = picture.height;
  if (!job) return kSuccess;
  // A 1-bit BMP's stored rows are already the head's dots: sent as they are.
  BmpLayout bitmap;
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
  ResultCode rc = ReadPictureFile(path, &file, os_error::kInvalidArgument);
  if (os_error::IsFileNotFound(rc)) return labelsvc::kPicNotFound;
  if (rc == os_error::kNoMemory) return labelsvc::kNoMemoryForFile;
  if (rc != kSuccess) return rc;
  try {
    return DecodeAndAppend(file, job, width, height);
  } catch (const std::bad_alloc&) {
    // The job may already hold the start of the graphic at this point, so it must not be sent
    // after this error.
    return os_error::kNoMemory;
  }
}
