// libFuzzer target: any bytes through every scanner variant and the object loop.
#include <cstdint>
#include <string>

#include "foundation/main_loop.h"
#include "foundation/request_scanner.h"

namespace {
class Sink : public PairHandler {
  void OnPair(std::string_view, std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ScannerVariant variants[] = {
      {kShortValueCapacity, BackslashRule::kOrdinary},
      {kShortValueCapacity, BackslashRule::kNextLiteral},
      {kShortValueCapacity, BackslashRule::kKeepBoth},
      {kLongValueCapacity, BackslashRule::kQuoteOnly},
  };
  for (const ScannerVariant& variant : variants) {
    std::string chunk(reinterpret_cast<const char*>(data), size);
    Sink sink;
    ForEachRequestObject(chunk.data(), [&](std::size_t start) {
      return ScanObject(chunk.data(), start, variant, sink).next;
    });
    (void)ObjectUnfinished(chunk, variant.backslash);
  }
  return 0;
}
