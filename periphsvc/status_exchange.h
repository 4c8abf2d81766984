// One real-time status exchange with a network receipt printer: connect, DLE EOT 1, 2, 4,
// each answer checked before it is believed, close. Nothing else is sent.
#pragma once

#include <cstdint>
#include <string>

#include "periphsvc/network_link.h"
#include "periphsvc/realtime_status.h"

/// The answers `host`:`port` gives within `timings`. The exchange stops at the first
/// answer that does not come in time or lacks the fixed bits (a late or stray byte would
/// be taken for the next answer); no connection gives no answers.
[[nodiscard]] RealtimeAnswers AskRealtimeStatus(NetworkConnector& connector,
                                                const std::string& host, std::uint16_t port,
                                                const StatusTimings& timings);
