// Decodes one HTTP/1.1 response as it arrives, with no I/O of its own: the caller receives
// into FreeSpace(), hands the count to Take(), and the body bytes come out through a sink.
// Handles a header block split over any number of reads, Content-Length bodies, bodies
// that run to the close, and chunked bodies cut at any byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/result_code.h"

/// Receives what the decoder makes of the response.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  /// The header block of a 200 response is complete; body bytes follow (maybe none).
  [[nodiscard]] virtual ResultCode OnBodyStart() = 0;
  /// The next piece of the body, in order.
  [[nodiscard]] virtual ResultCode OnBodyBytes(std::string_view bytes) = 0;
};

class ResponseDecoder {
 public:
  /// The receive buffer: 64 KiB, and every receive asks for all of its free part.
  static constexpr std::size_t kBufferSize = 65536;

  ResponseDecoder();

  /// Where the next received bytes go. Never empty while the response is unfinished.
  [[nodiscard]] std::span<char> FreeSpace();

  /// Decodes `count` bytes just received into FreeSpace(). Results: 0; 1 for a status
  /// other than 200 (status_text() holds its text, the sink saw nothing); 213 for a
  /// response that cannot be decoded (a header block or chunk-size line that outgrows the
  /// buffer, a size that is not a number; two different Content-Length values or a
  /// transfer coding other than chunked alone, refused before the sink sees anything); or
  /// the sink's first failure.
  [[nodiscard]] ResultCode Take(std::size_t count, ResponseSink& sink);

  /// The server closed the connection. A body without Content-Length or chunked coding
  /// ends here (total becomes the bytes written); a close before the header block ends,
  /// before Content-Length bytes or before the zero-size chunk is 213.
  [[nodiscard]] ResultCode OnClose();

  [[nodiscard]] bool complete() const { return state_ == State::kDone; }
  /// Body bytes handed to the sink (bytesLoaded).
  [[nodiscard]] std::uint64_t written() const { return written_; }
  /// Expected body size (bytesTotal): Content-Length, the sum of chunk sizes so far, or
  /// 0 while unknown.
  [[nodiscard]] std::uint64_t total() const { return total_; }
  /// For a refused response: its status line from the first space up to the CR.
  [[nodiscard]] const std::string& status_text() const { return status_text_; }

 private:
  enum class State { kHeaders, kBody, kChunkData, kDone };

  ResultCode TakeHeaders(ResponseSink& sink);
  ResultCode TakeBody(ResponseSink& sink);
  ResultCode TakeChunked(ResponseSink& sink);
  ResultCode Emit(std::string_view bytes, ResponseSink& sink);
  void KeepFrom(std::size_t pos);
  std::string_view Held() const { return std::string_view(buffer_.get(), held_); }

  std::unique_ptr<char[]> buffer_;
  std::size_t held_ = 0;            // bytes received and not yet consumed
  std::size_t header_scanned_ = 0;  // where the search for the header block end resumes
  State state_ = State::kHeaders;
  bool chunked_ = false;
  bool has_length_ = false;
  std::uint64_t chunk_left_ = 0;  // bytes of the current chunk still to come
  std::uint64_t written_ = 0;
  std::uint64_t total_ = 0;
  std::string status_text_;
};
