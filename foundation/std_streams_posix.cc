/*
 * Loops over read and write, repeating calls that a signal interrupted; a read may return fewer
 * bytes than asked, while a write continues until done or failed.
 */
#include <unistd.h>

#include <cerrno>

#include "foundation/std_streams.h"

std::size_t ReadInput(int fd, char* into, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, into, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

bool WriteOutput(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
