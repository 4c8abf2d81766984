// The pad frame codec: framing, LRC, the message payloads and the reading of replies.
// Pure functions on bytes; no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pinpadsvc/pad_format.h"

namespace pad {

/// XOR of all bytes of `bytes`.
[[nodiscard]] std::uint8_t Lrc(std::string_view bytes);

[[nodiscard]] char StartByte(Framing framing);
[[nodiscard]] char EndByte(Framing framing);

/// start byte, payload, end byte, LRC. REQUIRES: payload.size() <= kMaxPayload.
[[nodiscard]] std::string BuildFrame(Framing framing, std::string_view payload);

/// "Z2", 1A, the text.
[[nodiscard]] std::string DisplayPayload(std::string_view text);
/// "19" and the engine text's first character (kDefaultEngine when the text is empty).
[[nodiscard]] std::string EngineSelectPayload(std::string_view engine);
/// "70", account, 1C, debit/credit mark, the amount as units.hundredths ("12.34").
[[nodiscard]] std::string PinRequestPayload(std::string_view account, std::string_view dc_mark,
                                            std::uint32_t amount);
/// "90", key, key serial number, with no separators.
[[nodiscard]] std::string KeyLoadPayload(std::string_view key, std::string_view ksn);

/// True when the bytes received so far end a reply: more than 3 bytes and the one before
/// the last (the LRC, not checked) is the framing's end byte.
[[nodiscard]] bool ReplyComplete(std::string_view received, Framing framing);

/// The PIN data of a PIN request reply: from index 4 up to the first byte below "0".
[[nodiscard]] std::string ExtractPinResult(std::string_view reply);

/// True when the key load reply says the key was saved.
[[nodiscard]] bool KeySaved(std::string_view reply);

}  // namespace pad
