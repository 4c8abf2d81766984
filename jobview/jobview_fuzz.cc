// Feeds any bytes to both job parsers: they must end with a page or an error, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jobview/epl2_parser.h"
#include "jobview/escpos_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view job(reinterpret_cast<const char*>(data), size);
  (void)jobview::ParseEscPos(job);
  (void)jobview::ParseEpl2(job);
  return 0;
}
