/*
 * Picks one profile file from a printer's name and driver name and turns its text values into
 * settings. LoadInitSequence and LoadStatusSettings go through the same path lookup, so both read
 * the same profile. Values that are absent or malformed become defaults or an empty sequence, and
 * no error reaches the caller.
 */
#include "periphsvc/printer_profile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "foundation/ini_profile.h"

namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Needs upper-case input, which DecodeHex provides: 'B' gives 11, while 'b' would give 43.
int DigitValue(char c) { return c < 'A' ? c - '0' : c - 'A' + 10; }

// The printer's own name decides first, then its driver name, then the default profile.
std::string ProfilePath(const std::string& folder, std::string_view name,
                        std::string_view driver_name) {
  std::optional<std::string> profile = ProfileNameFor(name, false);
  // Passing true makes this second lookup end in a name, so the dereference below has a value.
  if (!profile) profile = ProfileNameFor(driver_name, true);
  return folder + "/" + *profile + ".dat";
}

std::chrono::milliseconds WaitFrom(const std::string& text, std::chrono::milliseconds fallback) {
  // The digit test rejects signs and units such as "12ms"; the five-character cap keeps std::stol
  // from overflowing. "10001" passes here and is stopped by the range check.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fallback;
  }
  const long value = std::stol(text);
  if (value < 1 || value > kLongestStatusWaitMs) return fallback;
  return std::chrono::milliseconds(value);
}

}  // namespace

std::string DecodeHex(std::string_view text) {
  const std::string upper = UpperCase(text);
  std::string bytes;
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < upper.size() && upper[i] == ' ') ++i;
  };
  while (bytes.size() < kMaxInitBytes) {
    skip_blanks();
    if (i >= upper.size()) break;
    const int first = DigitValue(upper[i++]);
    skip_blanks();
    if (i >= upper.size()) break;
    const int second = DigitValue(upper[i++]);
    // "1B" gives 1 * 16 + 11 = 27. "00" adds a NUL byte, so the result must be handled by its
    // size.
    bytes += static_cast<char>(first * 16 + second);
  }
  return bytes;
}

std::optional<std::string> ProfileNameFor(std::string_view text, bool use_default) {
  const std::string upper = UpperCase(text);
  if (upper.find("EPSON") != std::string::npos) return "EpsonPrn";
  if (upper.find("BIXOLON") != std::string::npos) return "BixolonPrn";
  if (use_default) return "DefaultPrn";
  return std::nullopt;
}

std::string LoadInitSequence(const std::string& folder, std::string_view name,
                             std::string_view driver_name) {
  std::string value = GetProfileString(ProfilePath(folder, name, driver_name), "Main", "Init", "");
  // The cut comes before decoding and may split a pair, whose first digit DecodeHex then drops.
  if (value.size() > kMaxInitText) value.resize(kMaxInitText);
  return DecodeHex(value);
}

StatusSettings LoadStatusSettings(const std::string& folder, std::string_view name,
                                  std::string_view driver_name) {
  const std::string path = ProfilePath(folder, name, driver_name);
  StatusSettings settings;
  // Each wait passes its own default as the fallback; settle is not read from the profile.
  settings.timings.connect =
      WaitFrom(GetProfileString(path, "Main", "StatusConnectMs", ""), settings.timings.connect);
  settings.timings.answer =
      WaitFrom(GetProfileString(path, "Main", "StatusAnswerMs", ""), settings.timings.answer);
  if (UpperCase(GetProfileString(path, "Main", "DrawerOpenLevel", "")) == "LOW") {
    settings.drawer_polarity = DrawerPolarity::kOpenWhenLow;
  }
  return settings;
}
