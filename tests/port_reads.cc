/*
 * Gathers bytes from a port in short reads; the deadline is checked only between reads, so it
 * cannot interrupt one.
 */
#include "tests/port_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "foundation/error_text.h"

std::string ReadFromPort(SerialPort& port, std::size_t count) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[512];
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::size_t n = 0;
    // Asking only for what is missing keeps `got` from exceeding `count`.
    ResultCode rc = port.Read(buffer, std::min(sizeof buffer, count - got.size()), &n);
    EXPECT_EQ(rc, kSuccess) << formatErrorText(rc, ServiceErrorTable{});
    if (rc != kSuccess) break;
    got.append(buffer, n);
  }
  return got;
}
