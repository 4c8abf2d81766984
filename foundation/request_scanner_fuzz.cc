// libFuzzer target: any bytes through every scanner variant and the object loop, and each
// value through the reply escaping, which must give valid UTF-8 that reads back as the value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/request_scanner.h"

namespace {

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The escaped text read back: every escape the escaping writes, and nothing else; a bare
// quote or control byte would end or break the line's string.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) std::abort();
    if (c != '\\') {
      out += c;
      continue;
    }
    const char kind = text.at(++i);
    if (kind == 'u') {
      if (text.substr(i + 1, 2) != "00") std::abort();
      out += static_cast<char>(HexValue(text.at(i + 3)) * 16 + HexValue(text.at(i + 4)));
      i += 4;
    } else if (kind == 'r' || kind == 'n' || kind == 't') {
      out += kind == 'r' ? '\r' : kind == 'n' ? '\n' : '\t';
    } else if (kind == '"' || kind == '\\') {
      out += kind;
    } else {
      std::abort();
    }
  }
  return out;
}

void CheckEscaping(std::string_view value) {
  const std::string escaped = JsonEscape(value);
  if (!IsValidUtf8(escaped) || Unescape(escaped) != value) std::abort();
}

class Sink : public PairHandler {
  void OnPair(std::string_view key, std::string_view value) override {
    CheckEscaping(key);
    CheckEscaping(value);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ScannerVariant variants[] = {
      {kShortValueCapacity, BackslashRule::kOrdinary},
      {kShortValueCapacity, BackslashRule::kNextLiteral},
      {kShortValueCapacity, BackslashRule::kKeepBoth},
      {kLongValueCapacity, BackslashRule::kQuoteOnly},
  };
  CheckEscaping({reinterpret_cast<const char*>(data), size});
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
