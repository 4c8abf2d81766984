// One real-time status exchange with a network receipt printer: connect, DLE EOT 1, 2, 4,
// each answer checked before it is believed, close. Nothing else is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "periphsvc/network_link.h"
#include "periphsvc/realtime_status.h"

/// A printer that sends more than this many bytes of its own before a request is not asked:
/// its answers could not be told from its chatter.
inline constexpr std::size_t kMaxStrayBytes = 16;

/// The answers `host`:`port` gives within `timings`. Whatever the printer sent before a
/// request is discarded (after the connection opens, the line must first stay quiet for
/// `timings.settle`); an answer is believed only when exactly one byte with the fixed bits
/// comes back for its request, and no second byte follows within `timings.settle`. The
/// exchange stops at the first answer not believed; no connection gives no answers.
[[nodiscard]] RealtimeAnswers AskRealtimeStatus(NetworkConnector& connector,
                                                const std::string& host, std::uint16_t port,
                                                const StatusTimings& timings);
