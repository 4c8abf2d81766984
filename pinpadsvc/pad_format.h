// Wire format of the PIN pad link: control bytes, framings, message limits and deadlines.
//
// A frame is: start byte, payload (ASCII text), end byte, LRC, where the LRC is the XOR of
// every byte after the start byte up to and including the end byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pad {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kSi = 0x0F;
inline constexpr char kSo = 0x0E;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kEot = 0x04;
inline constexpr char kFieldSeparator = 0x1C;    // between account and debit/credit mark
inline constexpr char kDisplaySeparator = 0x1A;  // between "Z2" and the display text
inline constexpr char kCheckFailed = 0x0C;       // sent alone after a failed check

inline constexpr std::size_t kMaxFrame = 256;
inline constexpr std::size_t kMaxPayload = kMaxFrame - 3;  // start, end and LRC bytes
inline constexpr std::size_t kReplyCapacity = 64;          // engine select, PIN, key load
inline constexpr std::size_t kReplyPiece = 16;             // largest single reply read
inline constexpr std::size_t kPinResultOffset = 4;         // PIN data starts here

inline constexpr std::uint64_t kAnswerDeadlineMs = 500;  // ACK/NAK/EOT after a frame
inline constexpr std::uint32_t kDefaultReplySeconds = 3;
inline constexpr std::uint32_t kPinEntrySeconds = 70;

// A pad that never stops sending would hold the drain forever; after this long the frame
// is sent all the same.
inline constexpr std::uint64_t kDrainLimitMs = 500;

inline constexpr std::array<std::uint32_t, 5> kSearchBaudRates = {1200, 2400, 4800, 9600, 19200};
inline constexpr std::uint32_t kSearchPortCount = 64;  // COM0 to COM63

// Payloads of the messages without arguments.
inline constexpr const char* kTransactionEnd = "72";
inline constexpr const char* kEngineSelectPrefix = "19";
inline constexpr const char* kPinRequestPrefix = "70";
inline constexpr const char* kDisplayPrefix = "Z2";
inline constexpr const char* kKeyLoadPrefix = "90";
inline constexpr char kDefaultEngine = '0';        // when a request names no engine
inline constexpr std::size_t kKeyResultIndex = 3;  // key load reply: '0' = saved
inline constexpr char kKeySaved = '0';

}  // namespace pad

enum class Framing : std::uint8_t {
  kStx,  // STX ... ETX: check, display, PIN request, transaction end, key load
  kSi,   // SI ... SO: engine select
};
