// Printer profiles: ./Profiles/<name>.dat in INI form, section "Main". Key "Init" holds the
// printer's init sequence as hexadecimal digit pairs ("1B 40"); the real-time status keys
// are "StatusConnectMs", "StatusAnswerMs" and "DrawerOpenLevel" ("High" or "Low").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "periphsvc/realtime_status.h"

inline constexpr std::size_t kMaxInitText = 255;   // characters of the "Init" value read
inline constexpr std::size_t kMaxInitBytes = 127;  // bytes kept of the init sequence
inline constexpr long kLongestStatusWaitMs = 10000;

/// Hex digit pairs to bytes: blanks are skipped, an unpaired last digit is dropped, and any
/// other character is taken as a digit (its value relative to "0" or "A"), unchecked.
[[nodiscard]] std::string DecodeHex(std::string_view text);

/// "EpsonPrn" when `text` holds EPSON in any case, "BixolonPrn" for BIXOLON, else
/// "DefaultPrn" when `use_default`, else nullopt.
[[nodiscard]] std::optional<std::string> ProfileNameFor(std::string_view text, bool use_default);

/// The init sequence a printer named `name` with driver `driver_name` gets from the
/// profiles in `folder`: its own name decides first, then its driver name, then the default
/// profile. A missing file, section or key gives an empty sequence.
[[nodiscard]] std::string LoadInitSequence(const std::string& folder, std::string_view name,
                                           std::string_view driver_name);

/// The real-time status settings from the same profile LoadInitSequence reads. A wait that
/// is not a number from 1 to kLongestStatusWaitMs keeps its default; a level other than
/// "Low" (any letter case) means the drawer is open while its signal is high.
[[nodiscard]] StatusSettings LoadStatusSettings(const std::string& folder, std::string_view name,
                                                std::string_view driver_name);
