/*
 * Splits an incoming response into status, headers and body, wherever the reads happen to be cut.
 * The caller alternates FreeSpace and Take; Take goes by state_, which moves from kHeaders to
 * kBody and, for a chunked body, back and forth between kBody and kChunkData until kDone. An
 * unfinished header block or chunk-size line stays in buffer_ for the next read. After a failure
 * the caller has to stop, because buffer and state are not reset.
 */
#include "fetchsvc/http_response.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "fetchsvc/http_format.h"
#include "fetchsvc/result_codes.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The status code after the first space of the status line; a line without one counts as
// 200. `text` gets the line from that space to its end.
int ParseStatus(std::string_view status_line, std::string* text) {
  std::size_t space = status_line.find(' ');
  if (space == std::string_view::npos) return http::kStatusOk;
  *text = std::string(status_line.substr(space));
  std::string_view rest = status_line.substr(space + 1);
  int status = 0;
  // Text that is not a number leaves status at 0, which TakeHeaders refuses like any other status
  // but 200. In "HTTP/1.1 200 OK" the parse stops at the space after 200.
  std::from_chars(rest.data(), rest.data() + rest.size(), status);
  return status;
}

struct BodyFraming {
  bool chunked = false;
  bool has_length = false;
  std::uint64_t length = 0;
  // Once cleared it is not set again, so one bad header spoils the response whatever lines follow.
  bool valid = true;
};

// Only chunked coding alone can be undone here; any other coding (gzip, chunked twice) would
// be saved with its framing as if it were the file.
void ApplyTransferEncoding(std::string_view value, BodyFraming* framing) {
  if (framing->chunked || !EqualsNoCase(value, http::kChunkedCoding)) framing->valid = false;
  framing->chunked = true;
}

// Two lengths that differ leave the body's end unknown.
void ApplyContentLength(std::string_view value, BodyFraming* framing) {
  std::uint64_t length = 0;
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  // The whole value has to be one number: "10, 10" stops at the comma, while an empty value or one
  // beyond 64 bits sets ec.
  if (ec != std::errc() || ptr != value.data() + value.size()) framing->valid = false;
  if (framing->has_length && length != framing->length) framing->valid = false;
  framing->has_length = true;
  framing->length = length;
}

// Reads the header lines after the status line, names compared without regard to case.
BodyFraming ParseFraming(std::string_view header_lines) {
  BodyFraming framing;
  while (!header_lines.empty()) {
    std::size_t end = header_lines.find(http::kLineEnd);
    std::string_view line = header_lines.substr(0, end);
    header_lines = end == std::string_view::npos ? std::string_view()
                                                 : header_lines.substr(end + http::kLineEnd.size());
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = Trim(line.substr(0, colon));
    std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, http::kTransferEncodingName)) {
      ApplyTransferEncoding(value, &framing);
    } else if (EqualsNoCase(name, http::kContentLengthName)) {
      ApplyContentLength(value, &framing);
    }
  }
  return framing;
}

// The hexadecimal size at the start of a chunk-size line (extensions after ";" ignored).
bool ParseChunkSize(std::string_view line, std::uint64_t* size) {
  auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), *size, 16);
  // "1F;x=1" gives 31 and leaves ";x=1", which is accepted; "0x3" reads as 0 and leaves "x3",
  // which is not.
  if (ec != std::errc()) return false;
  std::string_view rest = Trim(std::string_view(ptr, line.data() + line.size() - ptr));
  return rest.empty() || rest.front() == ';';
}

}  // namespace

// The extra byte is for the NUL that KeepFrom writes after the held bytes, even when they fill all
// of kBufferSize.
ResponseDecoder::ResponseDecoder() : buffer_(new char[kBufferSize + 1]) { buffer_[0] = '\0'; }

std::span<char> ResponseDecoder::FreeSpace() {
  return std::span<char>(buffer_.get() + held_, kBufferSize - held_);
}

ResultCode ResponseDecoder::Take(std::size_t count, ResponseSink& sink) {
  held_ += std::min(count, kBufferSize - held_);
  switch (state_) {
    case State::kHeaders: return TakeHeaders(sink);
    case State::kBody:
    case State::kChunkData: return TakeBody(sink);
    case State::kDone:
      held_ = 0;  // bytes after the body's end are not ours
      return kSuccess;
  }
  return kSuccess;
}

ResultCode ResponseDecoder::TakeHeaders(ResponseSink& sink) {
  std::size_t end = Held().find(http::kHeaderBlockEnd, header_scanned_);
  if (end == std::string_view::npos) {
    if (held_ == kBufferSize) return fetchsvc::kRecvFailed;  // a header block we cannot hold
    // Up to three bytes of the four-byte end mark may already be here, so the next search starts
    // that far back: with 100 bytes held it resumes at 97.
    header_scanned_ = held_ >= 3 ? held_ - 3 : 0;
    return kSuccess;
  }
  // Keeps the CR LF of the last line, so status_end is found even when no header follows the
  // status line.
  std::string_view block = Held().substr(0, end + http::kLineEnd.size());
  std::size_t status_end = block.find(http::kLineEnd);
  int status = ParseStatus(block.substr(0, status_end), &status_text_);
  if (status != http::kStatusOk) return fetchsvc::kHttpRefused;
  status_text_.clear();
  BodyFraming framing = ParseFraming(block.substr(status_end + http::kLineEnd.size()));
  if (!framing.valid) return fetchsvc::kRecvFailed;
  chunked_ = framing.chunked;
  // With both headers present the chunks decide where the body ends, and total_ adds up their
  // sizes instead.
  has_length_ = !chunked_ && framing.has_length;
  if (has_length_) total_ = framing.length;
  // This overwrites the bytes that block points into, so everything needed from the headers has to
  // be read before it.
  KeepFrom(end + http::kHeaderBlockEnd.size());
  state_ = State::kBody;
  if (ResultCode rc = sink.OnBodyStart(); rc != kSuccess) return rc;
  // Runs even when no body bytes are held, so "Content-Length: 0" reaches kDone without waiting
  // for another read.
  return TakeBody(sink);
}

ResultCode ResponseDecoder::TakeBody(ResponseSink& sink) {
  if (chunked_) return TakeChunked(sink);
  std::uint64_t wanted = held_;
  // written_ stays at or below total_ because of this cap, so the subtraction cannot wrap. With a
  // total of 10, 8 written and 5 held, 2 bytes go out and the other 3 are dropped.
  if (has_length_) wanted = std::min<std::uint64_t>(wanted, total_ - written_);
  ResultCode rc = Emit(Held().substr(0, wanted), sink);
  held_ = 0;
  if (has_length_ && written_ == total_) state_ = State::kDone;
  return rc;
}

ResultCode ResponseDecoder::TakeChunked(ResponseSink& sink) {
  std::size_t pos = 0;
  while (state_ != State::kDone) {
    if (state_ == State::kChunkData) {
      std::uint64_t n = std::min<std::uint64_t>(held_ - pos, chunk_left_);
      if (ResultCode rc = Emit(Held().substr(pos, n), sink); rc != kSuccess) return rc;
      pos += n;
      chunk_left_ -= n;
      // The held bytes ran out before the chunk did; all of them are consumed, and the code after
      // the loop empties the buffer.
      if (chunk_left_ > 0) break;
      // For a chunked body, kBody means that a size line comes next.
      state_ = State::kBody;
    }
    // The CR LF that ends the previous chunk's data may arrive with a later read.
    while (pos < held_ && IsSpace(buffer_[pos])) ++pos;
    std::size_t line_end = Held().find(http::kLineEnd, pos);
    if (line_end == std::string_view::npos) {
      // Moving the partial line to the front makes room for the rest of it. If it already fills
      // the buffer, no later read could complete it.
      KeepFrom(pos);
      return held_ == kBufferSize ? fetchsvc::kRecvFailed : kSuccess;
    }
    std::uint64_t size = 0;
    if (!ParseChunkSize(Held().substr(pos, line_end - pos), &size)) return fetchsvc::kRecvFailed;
    pos = line_end + http::kLineEnd.size();
    if (size == 0) {
      state_ = State::kDone;  // trailers are not read
    } else {
      total_ += size;
      chunk_left_ = size;
      state_ = State::kChunkData;
    }
  }
  held_ = 0;
  return kSuccess;
}

ResultCode ResponseDecoder::Emit(std::string_view bytes, ResponseSink& sink) {
  if (bytes.empty()) return kSuccess;
  // Counted before the sink runs, so written() includes a piece that the sink fails on.
  written_ += bytes.size();
  return sink.OnBodyBytes(bytes);
}

void ResponseDecoder::KeepFrom(std::size_t pos) {
  // The two ranges may overlap, which memcpy does not allow.
  std::memmove(buffer_.get(), buffer_.get() + pos, held_ - pos);
  held_ -= pos;
  buffer_[held_] = '\0';
}

ResultCode ResponseDecoder::OnClose() {
  if (state_ == State::kDone) return kSuccess;
  // Past this test the body has neither a length nor chunks, so the close itself marks its end.
  if (state_ == State::kHeaders || chunked_ || has_length_) return fetchsvc::kRecvFailed;
  total_ = written_;
  state_ = State::kDone;
  return kSuccess;
}
