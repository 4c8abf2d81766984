#include "foundation/read_whole.h"

#include <new>
#include <stdexcept>

#include "foundation/os_errors.h"

ResultCode ReadWhole(std::uint64_t size, const ReadPiece& read_piece, std::string* out) {
  try {
    out->resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return os_error::kNoMemory;
  } catch (const std::length_error&) {
    return os_error::kNoMemory;
  }
  std::size_t have = 0;
  while (have < out->size()) {
    std::size_t got = 0;
    if (ResultCode rc = read_piece(std::span<char>(*out).subspan(have), &got); rc != kSuccess) {
      return rc;
    }
    if (got == 0) break;  // the file shrank while we read it
    have += got;
  }
  out->resize(have);
  return kSuccess;
}
