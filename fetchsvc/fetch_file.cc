/*
 * Carries one download from request to placed file. FetchFile checks the request, connects, sends
 * it and hands the open stream to a Transfer, which loops: receive into the decoder's own buffer,
 * let the decoder pass body bytes to the sink, report progress. Sink and transfer share one time
 * stamp, so pacing counts from the creation of the stream file. That file is closed and the
 * connection ended before the file is placed in the save folder.
 */
#include "fetchsvc/fetch_file.h"

#include "fetchsvc/http_request.h"
#include "fetchsvc/http_response.h"
#include "fetchsvc/result_codes.h"
#include "fetchsvc/transfer_files.h"
#include "fetchsvc/transfer_lines.h"
#include "foundation/os_errors.h"

namespace {

// Writes the body into the stream file, which is created only once a 200 header arrived.
class StreamFileSink final : public ResponseSink {
 public:
  // The path is kept by reference and the tick by pointer, so both must outlive the sink.
  StreamFileSink(const std::string& path, Clock& clock, Clock::TimePoint* last_tick)
      : path_(path), clock_(clock), last_tick_(last_tick) {}

  ResultCode OnBodyStart() override {
    ResultCode rc = file_.Create(path_);
    *last_tick_ = clock_.Now();
    return rc;
  }
  ResultCode OnBodyBytes(std::string_view bytes) override { return file_.Write(bytes); }
  void Close() { file_.Close(); }

 private:
  const std::string& path_;
  Clock& clock_;
  Clock::TimePoint* last_tick_;
  StreamFile file_;
};

class Transfer {
 public:
  Transfer(const StreamRequest& request, const TransferPaths& paths, FetchContext& context)
      : request_(request),
        context_(context),
        sink_(paths.stream_file, context.clock, &last_tick_) {}

  ResultCode Run(ByteStream& stream) {
    last_tick_ = context_.clock.Now();
    window_end_ = last_tick_ + kProgressWindow;
    ResultCode rc = ReceiveAll(stream);
    sink_.Close();
    return rc;
  }

  const std::string& status_text() const { return decoder_.status_text(); }

 private:
  ResultCode ReceiveAll(ByteStream& stream) {
    while (!decoder_.complete()) {
      ReportPaced();
      std::size_t received = 0;
      // The window's end is the deadline, so a trickle of bytes cannot prolong the wait; only
      // CountTowardsProgress moves it.
      if (ResultCode rc = stream.Receive(decoder_.FreeSpace(), window_end_, &received);
          rc != kSuccess) {
        return rc;
      }
      CountTowardsProgress(received);
      // Zero bytes is the peer's close; the decoder judges whether the response was whole by then.
      ResultCode rc = received == 0 ? decoder_.OnClose() : decoder_.Take(received, sink_);
      if (rc != kSuccess) return rc;
    }
    // The final event is written whether or not progress was asked for.
    context_.writer.WriteLine(ProgressLine(request_.name, decoder_.written(), decoder_.total()));
    return kSuccess;
  }

  // Every byte the server sends counts; a full buffer's worth opens the next window.
  void CountTowardsProgress(std::size_t received) {
    window_bytes_ += received;
    if (window_bytes_ < kProgressBytes) return;
    // A surplus is dropped, not carried over: 70000 bytes open one new window, which counts from 0
    // again.
    window_bytes_ = 0;
    window_end_ = context_.clock.Now() + kProgressWindow;
  }

  void ReportPaced() {
    // Both counts start at 0, so no paced event comes before the first body byte.
    if (!request_.progress || decoder_.written() == last_reported_) return;
    Clock::TimePoint now = context_.clock.Now();
    if (now - last_tick_ <= context_.progress_interval) return;
    context_.writer.WriteLine(ProgressLine(request_.name, decoder_.written(), decoder_.total()));
    last_reported_ = decoder_.written();
    last_tick_ = now;
  }

  const StreamRequest& request_;
  FetchContext& context_;
  ResponseDecoder decoder_;
  Clock::TimePoint last_tick_{};
  std::uint64_t last_reported_ = 0;
  Clock::TimePoint window_end_{};  // kProgressBytes must have arrived by then
  std::size_t window_bytes_ = 0;   // received since the current window opened
  StreamFileSink sink_;
};

}  // namespace

ResultCode FetchFile(const TransferFolders& folders, const StreamRequest& request,
                     FetchContext& context, std::string* status_text) {
  if (!IsPlainFileName(request.save_as) || !CanBeSent(request)) return os_error::kInvalidArgument;
  const HttpTarget target = ParseTarget(request.url);
  const TransferPaths paths = MakeTransferPaths(folders, request.save_as);
  std::unique_ptr<ByteStream> stream;
  if (ResultCode rc = context.opener.Open(target, &stream); rc != kSuccess) return rc;
  if (ResultCode rc = stream->SendAll(BuildRequest(request, target)); rc != kSuccess) return rc;
  context.writer.WriteLine(BeginLine(request.name));

  Transfer transfer(request, paths, context);
  ResultCode rc = transfer.Run(*stream);
  stream.reset();  // the connection ends before the file is placed
  // The text belongs to the transfer's decoder, so it is copied out before the transfer goes away.
  if (rc == fetchsvc::kHttpRefused) *status_text = transfer.status_text();
  if (rc != kSuccess) return rc;
  return PlaceFinishedFile(folders, paths);
}
