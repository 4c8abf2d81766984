// libFuzzer target: any bytes as a response, decoded twice, once in the largest reads the
// buffer takes and once cut at points the first input byte chooses. Both runs must agree,
// hand over exactly the bytes they count, and never ask for a receive into no space.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fetchsvc/http_response.h"

namespace {

class CollectingSink final : public ResponseSink {
 public:
  ResultCode OnBodyStart() override {
    ++starts;
    return kSuccess;
  }
  ResultCode OnBodyBytes(std::string_view bytes) override {
    body += bytes;
    return kSuccess;
  }
  int starts = 0;
  std::string body;
};

struct Outcome {
  ResultCode rc = kSuccess;
  bool complete = false;
  int starts = 0;
  std::string body;
  std::uint64_t written = 0;
  std::uint64_t total = 0;
  std::string status_text;
};

void Check(bool holds) {
  if (!holds) std::abort();
}

// `seed` 0 reads as much as fits; otherwise read sizes come from a small generator.
Outcome Decode(std::string_view response, std::uint8_t seed) {
  ResponseDecoder decoder;
  CollectingSink sink;
  Outcome out;
  std::uint32_t state = seed;
  while (!response.empty() && out.rc == kSuccess && !decoder.complete()) {
    std::span<char> free = decoder.FreeSpace();
    Check(!free.empty());
    std::size_t n = std::min(free.size(), response.size());
    if (seed != 0) {
      state = state * 1103515245u + 12345u;
      n = std::min<std::size_t>(n, 1 + (state >> 16) % 17);
    }
    std::memcpy(free.data(), response.data(), n);
    response.remove_prefix(n);
    out.rc = decoder.Take(n, sink);
  }
  if (out.rc == kSuccess && !decoder.complete()) out.rc = decoder.OnClose();
  out.complete = decoder.complete();
  out.starts = sink.starts;
  out.body = std::move(sink.body);
  out.written = decoder.written();
  out.total = decoder.total();
  out.status_text = decoder.status_text();
  Check(out.written == out.body.size());
  Check(out.starts <= 1);
  Check(!out.complete || out.rc == kSuccess);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = static_cast<std::uint8_t>(data[0] | 1);
  std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);
  Outcome whole = Decode(response, 0);
  Outcome pieces = Decode(response, seed);
  Check(whole.rc == pieces.rc);
  Check(whole.complete == pieces.complete);
  Check(whole.starts == pieces.starts);
  Check(whole.status_text == pieces.status_text);
  if (whole.rc == kSuccess) {
    Check(whole.body == pieces.body);
    Check(whole.total == pieces.total);
  }
  return 0;
}
