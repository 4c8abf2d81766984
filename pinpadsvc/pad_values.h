// Shared by both command modes: field limits, decimal conversion, the PIN text and the
// line sink replies go to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pad {

// Longest value each field takes; a longer one refuses the request (kBadJson) rather than
// being cut, since a cut account, key or text would act on something else.
inline constexpr std::size_t kDisplayCapacity = 250;
inline constexpr std::size_t kAccountCapacity = 31;
inline constexpr std::size_t kDcMarkCapacity = 31;
inline constexpr std::size_t kKeyCapacity = 63;
inline constexpr std::size_t kKsnCapacity = 63;
inline constexpr std::size_t kMidCapacity = 63;
inline constexpr std::size_t kWordCapacity = 63;  // plain-text word
inline constexpr std::size_t kMaxWords = 16;      // plain-text words kept per read
inline constexpr std::size_t kReadSize = 16384;   // one read of standard input
inline constexpr std::size_t kPinBlockLength = 16;

/// Decimal conversion as a 32-bit integer: leading white space, an optional sign, digits;
/// no digits gives 0. Overlong numbers wrap as 32-bit arithmetic does.
[[nodiscard]] std::uint32_t DecimalU32(std::string_view text);

/// An amount in hundredths: the same conversion, but a negative amount or one beyond the
/// 32-bit integer field gives nullopt instead of another amount.
[[nodiscard]] std::optional<std::uint32_t> ParseAmount(std::string_view text);

/// The PIN as the replies show it: a PinResult of at most 16 characters as it is; a
/// longer one as its last 16 (the encrypted PIN block), a blank, and the characters
/// before them (the key serial number).
[[nodiscard]] std::string PinText(std::string_view pin_result);

}  // namespace pad

/// Where reply and output lines go (standard output through ReplyWriter in the service).
using LineSink = std::function<void(std::string_view line)>;
