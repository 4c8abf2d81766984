// Printer profiles: ./Profiles/<name>.dat in INI form, section "Main", key "Init", whose
// value is the printer's init sequence as hexadecimal digit pairs ("1B 40").
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxInitText = 255;   // characters of the "Init" value read
inline constexpr std::size_t kMaxInitBytes = 127;  // bytes kept of the init sequence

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
