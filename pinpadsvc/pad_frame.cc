/*
 * Builds and takes apart the byte strings exchanged with the pad. The payload builders feed
 * BuildFrame, which wraps a payload for either framing; ReplyComplete tells a reader when to stop,
 * and ExtractPinResult and KeySaved then pick the result out of the whole reply, start byte
 * included. No state is kept between calls.
 */
#include "pinpadsvc/pad_frame.h"

#include <cstdio>

namespace pad {

std::uint8_t Lrc(std::string_view bytes) {
  std::uint8_t lrc = 0;
  for (char c : bytes) lrc ^= static_cast<std::uint8_t>(c);
  return lrc;
}

char StartByte(Framing framing) { return framing == Framing::kSi ? kSi : kStx; }
char EndByte(Framing framing) { return framing == Framing::kSi ? kSo : kEtx; }

std::string BuildFrame(Framing framing, std::string_view payload) {
  std::string frame;
  frame.reserve(payload.size() + 3);
  frame += StartByte(framing);
  frame += payload;
  frame += EndByte(framing);
  // Skipping index 0 leaves the start byte out while the end byte, already appended, counts: an
  // empty STX payload gives 02 03 and so LRC 03.
  frame += static_cast<char>(Lrc(std::string_view(frame).substr(1)));
  return frame;
}

std::string DisplayPayload(std::string_view text) {
  std::string payload = kDisplayPrefix;
  payload += kDisplaySeparator;
  payload += text;
  return payload;
}

std::string EngineSelectPayload(std::string_view engine) {
  std::string payload = kEngineSelectPrefix;
  payload += engine.empty() ? kDefaultEngine : engine.front();
  return payload;
}

std::string PinRequestPayload(std::string_view account, std::string_view dc_mark,
                              std::uint32_t amount) {
  // The largest amount, 4294967295, needs 11 characters and the terminator; %02lu keeps 5 as 0.05,
  // not 0.5.
  char money[24];
  std::snprintf(money, sizeof money, "%lu.%02lu", static_cast<unsigned long>(amount / 100),
                static_cast<unsigned long>(amount % 100));
  std::string payload = kPinRequestPrefix;
  payload += account;
  payload += kFieldSeparator;
  payload += dc_mark;
  payload += money;
  return payload;
}

std::string KeyLoadPayload(std::string_view key, std::string_view ksn) {
  std::string payload = kKeyLoadPrefix;
  payload += key;
  payload += ksn;
  return payload;
}

bool ReplyComplete(std::string_view received, Framing framing) {
  return received.size() > 3 && received[received.size() - 2] == EndByte(framing);
}

std::string ExtractPinResult(std::string_view reply) {
  std::string pin;
  for (std::size_t i = kPinResultOffset; i < reply.size(); ++i) {
    // The pad's bytes compare as signed: 80 to FF end the PIN data as well.
    auto byte = static_cast<unsigned char>(reply[i]);
    if (byte < '0' || byte >= 0x80) break;
    pin += reply[i];
  }
  return pin;
}

bool KeySaved(std::string_view reply) {
  // Index 3 follows the start byte and two characters, so in 02 '9' '1' '0' it is the '0'; a
  // shorter reply counts as not saved.
  return reply.size() > kKeyResultIndex && reply[kKeyResultIndex] == kKeySaved;
}

}  // namespace pad
