// One transfer: request, response, stream file, progress, placement.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "fetchsvc/byte_stream.h"
#include "fetchsvc/transfer_request.h"
#include "foundation/clock.h"
#include "foundation/reply_writer.h"
#include "foundation/result_code.h"

/// A transfer must receive at least kProgressBytes within every kProgressWindow, or it ends
/// with 216: a server that sends a byte now and then would otherwise hold the service for
/// ever, each byte arriving just within the receive time-out.
inline constexpr std::chrono::seconds kProgressWindow{60};
inline constexpr std::size_t kProgressBytes = 65536;  // one receive buffer

/// What a transfer runs on. All references must outlive the call.
struct FetchContext {
  StreamOpener& opener;
  Clock& clock;
  ReplyWriter& writer;
  std::chrono::milliseconds progress_interval{100};  // events more than this far apart
};

/// Downloads `request.url` into the stream folder and places it into the save folder.
/// Writes the begin line once the request is sent and the progress events (paced when
/// request.progress is set, plus always one final event). Returns 0, or 1 with
/// `*status_text` set for a status other than 200, or the first failure: os_error::kInvalidArgument
/// for a saveAs that is not a plain file name, or a url or parameter name that holds a
/// control byte (both before connecting), 211, 212, 213 (the connection closed before the
/// response was whole), 215, 216 (no data within the receive time-out, too little within a
/// progress window, or a TLS handshake that did not end within its limit), a system error.
/// After a failure in the body the partial stream file stays; the save folder is untouched.
[[nodiscard]] ResultCode FetchFile(const TransferFolders& folders, const StreamRequest& request,
                                   FetchContext& context, std::string* status_text);
