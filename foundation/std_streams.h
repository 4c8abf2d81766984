// Standard input and output as byte streams: the main loop's reads and the reply writer's
// writes. One backend per platform (std_streams_posix.cc, std_streams_windows.cc).
#pragma once

#include <cstddef>
#include <string_view>

/// One read from the input descriptor `fd` (0 for standard input): the count of bytes
/// read, 0 at end of input or on a failure.
[[nodiscard]] std::size_t ReadInput(int fd, char* into, std::size_t size);

/// Writes all of `bytes` to the output descriptor `fd` (1 for standard output), completing
/// partial writes; false when a write fails.
bool WriteOutput(int fd, std::string_view bytes);
