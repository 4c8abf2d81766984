#include "foundation/read_whole.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "foundation/os_errors.h"

namespace {

ResultCode Resize(std::string* out, std::uint64_t size) {
  try {
    out->resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return os_error::kNoMemory;
  } catch (const std::length_error&) {
    return os_error::kNoMemory;
  }
  return kSuccess;
}

// Reads into `out` from `*have` up to its size or the file's end; *have counts what is in.
ResultCode ReadOn(const ReadPiece& read_piece, std::string* out, std::size_t* have) {
  while (*have < out->size()) {
    std::size_t got = 0;
    if (ResultCode rc = read_piece(std::span<char>(*out).subspan(*have), &got); rc != kSuccess) {
      return rc;
    }
    if (got == 0) break;  // the file shrank while we read it
    *have += got;
  }
  return kSuccess;
}

}  // namespace

ResultCode ReadWhole(std::uint64_t size, const ReadPiece& read_piece, std::string* out,
                     const FileHeadCheck& check) {
  std::size_t have = 0;
  if (check) {
    out->resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kFileHeadSize)));
    if (ResultCode rc = ReadOn(read_piece, out, &have); rc != kSuccess) return rc;
    if (ResultCode rc = check(std::string_view(*out).substr(0, have), size); rc != kSuccess) {
      out->clear();
      return rc;
    }
    if (have < out->size()) size = have;  // it ended within its head
  }
  if (ResultCode rc = Resize(out, size); rc != kSuccess) return rc;
  if (ResultCode rc = ReadOn(read_piece, out, &have); rc != kSuccess) return rc;
  out->resize(have);
  return kSuccess;
}
