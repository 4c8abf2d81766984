// The printer status word: the spooler's PRINTER_STATUS_ bits, which the services report
// in words. On Linux the word is derived from the CUPS printer-state and its reasons.
#pragma once

#include <cstdint>

namespace printer_status {
inline constexpr std::uint32_t kPaused = 1u << 0;
inline constexpr std::uint32_t kError = 1u << 1;
inline constexpr std::uint32_t kPendingDeletion = 1u << 2;
inline constexpr std::uint32_t kPaperJam = 1u << 3;
inline constexpr std::uint32_t kPaperOut = 1u << 4;
inline constexpr std::uint32_t kManualFeed = 1u << 5;
inline constexpr std::uint32_t kPaperProblem = 1u << 6;
inline constexpr std::uint32_t kOffline = 1u << 7;
inline constexpr std::uint32_t kIoActive = 1u << 8;
inline constexpr std::uint32_t kBusy = 1u << 9;
inline constexpr std::uint32_t kPrinting = 1u << 10;
inline constexpr std::uint32_t kOutputBinFull = 1u << 11;
inline constexpr std::uint32_t kNotAvailable = 1u << 12;
inline constexpr std::uint32_t kWaiting = 1u << 13;
inline constexpr std::uint32_t kProcessing = 1u << 14;
inline constexpr std::uint32_t kInitializing = 1u << 15;
inline constexpr std::uint32_t kWarmingUp = 1u << 16;
inline constexpr std::uint32_t kTonerLow = 1u << 17;
inline constexpr std::uint32_t kNoToner = 1u << 18;
inline constexpr std::uint32_t kPagePunt = 1u << 19;
inline constexpr std::uint32_t kUserIntervention = 1u << 20;
inline constexpr std::uint32_t kOutOfMemory = 1u << 21;
inline constexpr std::uint32_t kDoorOpen = 1u << 22;
inline constexpr std::uint32_t kServerUnknown = 1u << 23;
inline constexpr std::uint32_t kPowerSave = 1u << 24;
}  // namespace printer_status
