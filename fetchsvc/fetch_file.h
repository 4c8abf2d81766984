// One transfer: request, response, stream file, progress, placement.
#pragma once

#include <chrono>
#include <string>

#include "fetchsvc/byte_stream.h"
#include "fetchsvc/transfer_request.h"
#include "foundation/clock.h"
#include "foundation/reply_writer.h"
#include "foundation/result_code.h"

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
/// `*status_text` set for a status other than 200, or the first failure: 0x10000 + EINVAL
/// for a saveAs that is not a plain file name (before connecting), 211, 212, 213 (the
/// connection closed before the response was whole), 215, 216, 0x10000 + errno. After a
/// failure in the body the partial stream file stays; the save folder is untouched.
[[nodiscard]] ResultCode FetchFile(const TransferFolders& folders, const StreamRequest& request,
                                   FetchContext& context, std::string* status_text);
