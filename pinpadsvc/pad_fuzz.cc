// libFuzzer target: whatever the pad or the console sends. The input is taken three ways:
// as a pad reply for the codec's parsers, as what a pad answers to each frame of a PIN
// request and a key load, and as one read of standard input run through the command
// modes with a port open on that same pad. Anything odd aborts.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pinpadsvc/pad_frame.h"
#include "pinpadsvc/pad_link.h"
#include "pinpadsvc/pad_service.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/pad_values.h"
#include "tests/fake_serial_ports.h"

namespace {

constexpr char kAnswerSeparator = static_cast<char>(0xFE);  // ends one frame's answer

void Require(bool holds) {
  if (!holds) std::abort();
}

// A pad that answers the n-th frame with the n-th part of `script` (split at 0xFE), in
// reads of `piece` bytes; loose bytes (ACK, 0C) get no answer.
void ScriptPad(FakeDevice& device, std::string_view script, std::size_t piece) {
  std::vector<std::string> answers;
  std::size_t from = 0;
  for (;;) {
    std::size_t end = script.find(kAnswerSeparator, from);
    answers.emplace_back(script.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  auto next = std::make_shared<std::size_t>(0);
  device.respond = [answers, next, piece](const std::string& written) {
    std::vector<std::string> chunks;
    if (written.size() < 3 || *next >= answers.size()) return chunks;
    const std::string& answer = answers[(*next)++];
    for (std::size_t i = 0; i < answer.size(); i += piece)
      chunks.push_back(answer.substr(i, piece));
    return chunks;
  };
}

void Codec(std::string_view bytes) {
  std::string_view payload = bytes.substr(0, pad::kMaxPayload);
  for (Framing framing : {Framing::kStx, Framing::kSi}) {
    std::string frame = pad::BuildFrame(framing, payload);
    Require(frame.size() == payload.size() + 3);
    Require(pad::Lrc(std::string_view(frame).substr(1)) == 0);  // the LRC cancels out
    (void)pad::ReplyComplete(bytes, framing);
  }
  std::string pin = pad::ExtractPinResult(bytes);
  for (char c : pin) Require(c >= '0' && static_cast<unsigned char>(c) < 0x80);
  std::string shown = pad::PinText(pin);
  Require(shown.size() == pin.size() + (pin.size() > pad::kPinBlockLength ? 1 : 0));
  (void)pad::KeySaved(bytes);
  (void)pad::DecimalU32(bytes);
  (void)pad::ParseAmount(bytes);
}

void Link(std::string_view script, std::size_t piece) {
  ManualClock clock;
  FakeSerialPorts ports(clock);
  ScriptPad(ports.Add(3), script, piece);
  PadLink link(ports, clock);
  PadPort port;
  Require(link.OpenPadPort(3, 9600, &port) == kSuccess);
  std::string pin;
  if (link.RequestPin(port.get(), "4000", "D", 1234, "1", &pin) == kSuccess) {
    Require(pin.size() <= pad::kReplyCapacity - pad::kPinResultOffset);
  }
  (void)link.LoadPadKey(port.get(), "0123", "FF01");
}

void Console(std::string_view text, std::string_view script, std::size_t piece) {
  ManualClock clock;
  FakeSerialPorts ports(clock);
  ScriptPad(ports.Add(3), script, piece);
  PadLink link(ports, clock);
  PadSession session(link);
  PadService service(session, [](std::string_view line) {
    Require(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n");
  });
  std::string open = R"({"action":"open","port":"3","baudRate":"9600","mid":"1"})";
  (void)service.OnChunk(open.data(), open.size());
  std::string chunk(text.substr(0, pad::kReadSize));
  std::size_t length = chunk.size();
  chunk.push_back('\0');
  (void)service.OnChunk(chunk.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t piece = 1 + data[0] % 17;  // 17: one more than a reply read takes
  Codec(bytes);
  Link(bytes, piece);
  Console(bytes, bytes, piece);
  return 0;
}
