/*
 * Drives the decoder with hand-written responses and checks the result code, the bytes that reach
 * the sink and the counters. Decode plays the socket: it copies each read into FreeSpace, calls
 * Take, and calls OnClose only when asked. Most tests compare the Decoded it returns; the one
 * about a failing sink calls the decoder directly, because Decode has no way to set the sink's
 * result. Responses are cut at many positions, since the decoder must not depend on where reads
 * end.
 */
#include "fetchsvc/http_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fetchsvc/result_codes.h"
#include "tests/result_code_assert.h"

namespace {

class RecordingSink final : public ResponseSink {
 public:
  ResultCode OnBodyStart() override {
    ++starts;
    return start_result;
  }
  ResultCode OnBodyBytes(std::string_view bytes) override {
    body += bytes;
    return kSuccess;
  }
  int starts = 0;
  std::string body;
  // Set to a failure to see that Take passes it on and sends no body bytes.
  ResultCode start_result = kSuccess;
};

struct Decoded {
  ResultCode rc = kSuccess;
  bool complete = false;
  int starts = 0;
  std::string body;
  std::uint64_t written = 0;
  std::uint64_t total = 0;
  std::string status_text;
};

// Feeds the reads in order, as a socket would deliver them; `close_at_end` then reports the
// server's close unless the body completed first.
Decoded Decode(const std::vector<std::string>& reads, bool close_at_end = false) {
  ResponseDecoder decoder;
  RecordingSink sink;
  Decoded d;
  for (const std::string& read : reads) {
    std::string_view rest = read;
    // A read larger than the free space is delivered in several Takes. Once the decoder fails or
    // completes, the remaining bytes are skipped, as are later reads.
    while (!rest.empty() && d.rc == kSuccess && !decoder.complete()) {
      std::span<char> free = decoder.FreeSpace();
      std::size_t n = std::min(free.size(), rest.size());
      std::memcpy(free.data(), rest.data(), n);
      rest.remove_prefix(n);
      d.rc = decoder.Take(n, sink);
    }
  }
  if (d.rc == kSuccess && close_at_end && !decoder.complete()) d.rc = decoder.OnClose();
  d.complete = decoder.complete();
  d.starts = sink.starts;
  d.body = sink.body;
  d.written = decoder.written();
  d.total = decoder.total();
  d.status_text = decoder.status_text();
  return d;
}

// The response cut into pieces at the given positions.
std::vector<std::string> SplitAt(const std::string& text, std::vector<std::size_t> cuts) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  // Cuts have to be in ascending order, or cut - from would wrap. Equal cuts give an empty piece,
  // which Decode passes over.
  for (std::size_t cut : cuts) {
    pieces.push_back(text.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

const std::string kChunkedHeader = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Decodes to "abcde", 3 + 2 = 5 bytes. The decoder is done at the "0" line, so the last CR LF is
// not needed for completion.
const std::string kChunkedBody = "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";

TEST(ResponseDecoderTest, ChunkedBodySplitAtEveryPairOfPositionsGivesTheSameBytes) {
  const std::string response = kChunkedHeader + kChunkedBody;
  for (std::size_t i = 1; i < response.size(); ++i) {
    // Starting j at i includes the pairs with equal cuts, which amount to a single cut.
    for (std::size_t j = i; j < response.size(); ++j) {
      Decoded d = Decode(SplitAt(response, {i, j}));
      ASSERT_RESULT_EQ(d.rc, kSuccess) << i << "," << j;
      ASSERT_TRUE(d.complete) << i << "," << j;
      ASSERT_EQ(d.body, "abcde") << i << "," << j;
      ASSERT_EQ(d.total, 5u);
      ASSERT_EQ(d.written, 5u);
      ASSERT_EQ(d.starts, 1);
    }
  }
  // With one byte per read, every CR LF is split, and so is the mark that ends the header block.
  Decoded byte_by_byte = Decode(SplitAt(response, [&] {
    std::vector<std::size_t> all;
    for (std::size_t i = 1; i < response.size(); ++i) all.push_back(i);
    return all;
  }()));
  EXPECT_EQ(byte_by_byte.body, "abcde");
  EXPECT_TRUE(byte_by_byte.complete);
}

TEST(ResponseDecoderTest, HeaderBlockSplitOverReadsLosesNothing) {
  const std::string response =
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nServer: x\r\n\r\n0123456789";
  // Some of these cuts fall inside the blank line that ends the headers, which is found only if
  // the search steps back over bytes it has already seen.
  for (std::size_t i = 1; i < response.size(); ++i) {
    Decoded d = Decode(SplitAt(response, {i}));
    ASSERT_RESULT_EQ(d.rc, kSuccess) << i;
    ASSERT_TRUE(d.complete) << i;
    ASSERT_EQ(d.body, "0123456789") << i;
    ASSERT_EQ(d.total, 10u);
  }
}

TEST(ResponseDecoderTest, ChunkedCodingIsFoundInAnyLetterCaseAndWithExtensions) {
  for (const char* header :
       {"Transfer-Encoding: Chunked", "transfer-encoding: chunked", "TRANSFER-ENCODING:CHUNKED"}) {
    // "A" is hexadecimal for 10, so the total is 3 + 10 = 13. The ";name=value" after the first
    // size has to be ignored.
    Decoded d = Decode({std::string("HTTP/1.1 200 OK\r\n") + header +
                        "\r\n\r\n3;name=value\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n"});
    EXPECT_RESULT_EQ(d.rc, kSuccess) << header;
    EXPECT_EQ(d.body, "abc0123456789") << header;
    EXPECT_EQ(d.total, 13u) << header;
  }
}

TEST(ResponseDecoderTest, RefusedStatusKeepsItsTextAndTouchesNoFile) {
  // The "no!" body arrives in the same read as the headers, yet the sink must not see even its
  // start.
  Decoded d = Decode({"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"});
  EXPECT_RESULT_EQ(d.rc, fetchsvc::kHttpRefused);
  EXPECT_EQ(d.status_text, " 404 Not Found");
  EXPECT_EQ(d.starts, 0);
  EXPECT_EQ(Decode({"HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\n\r\n"}).status_text,
            " 301 Moved Permanently");
}

TEST(ResponseDecoderTest, ContentLengthZeroCompletesAtOnceWithAnEmptyBody) {
  // No close is reported, so completion has to come from the header block alone.
  Decoded d = Decode({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
  EXPECT_RESULT_EQ(d.rc, kSuccess);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.starts, 1);
  EXPECT_EQ(d.written, 0u);
  EXPECT_EQ(d.total, 0u);
}

TEST(ResponseDecoderTest, BytesAfterContentLengthAreNotWritten) {
  Decoded d = Decode({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcXYZ"});
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.body, "abc");
}

TEST(ResponseDecoderTest, BodyWithoutLengthEndsAtTheCloseWithTotalSetToItsSize) {
  // "hello" shares its read with the headers. The total is unknown until the close sets it to 5 +
  // 6 = 11.
  Decoded d = Decode({"HTTP/1.1 200 OK\r\n\r\nhello", " world"}, /*close_at_end=*/true);
  EXPECT_RESULT_EQ(d.rc, kSuccess);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.body, "hello world");
  EXPECT_EQ(d.total, 11u);
}

TEST(ResponseDecoderTest, CloseBeforeTheResponseIsWholeFails) {
  // The empty response never reaches Take, so OnClose finds the decoder still waiting for headers.
  // In the last row "ab" has gone to the sink, but one byte of the chunk is still due.
  struct Case {
    const char* what;
    std::string received;
  } cases[] = {
      {"nothing", ""},
      {"part of the header block", "HTTP/1.1 200 OK\r\nContent-Len"},
      {"short Content-Length body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"},
      {"no zero-size chunk", kChunkedHeader + "3\r\nabc\r\n"},
      {"inside a chunk", kChunkedHeader + "3\r\nab"},
  };
  for (const Case& c : cases) {
    Decoded d = Decode({c.received}, /*close_at_end=*/true);
    EXPECT_RESULT_EQ(d.rc, fetchsvc::kRecvFailed) << c.what;
    EXPECT_FALSE(d.complete) << c.what;
  }
}

TEST(ResponseDecoderTest, UndecodableResponsesFail) {
  // The last row needs all kBufferSize digits: the first Take holds the 47 header bytes and 65489
  // digits, and once the header is consumed the other 47 digits fill the buffer exactly, with no
  // line end in it.
  struct Case {
    const char* what;
    std::string received;
  } cases[] = {
      {"Content-Length not a number", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nx"},
      {"chunk size not hexadecimal", kChunkedHeader + "xyz\r\nabc\r\n"},
      {"header block beyond the buffer",
       "HTTP/1.1 200 OK\r\nX: " + std::string(ResponseDecoder::kBufferSize, 'a')},
      {"chunk-size line beyond the buffer",
       kChunkedHeader + std::string(ResponseDecoder::kBufferSize, '1')},
  };
  for (const Case& c : cases) {
    EXPECT_RESULT_EQ(Decode({c.received}).rc, fetchsvc::kRecvFailed) << c.what;
  }
}

TEST(ResponseDecoderTest, AFailedFileCreationStopsTheBody) {
  ResponseDecoder decoder;
  RecordingSink sink;
  sink.start_result = OsError(13);
  // Headers and body come in one read, so "abc" is already in the buffer when OnBodyStart fails.
  std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
  std::memcpy(decoder.FreeSpace().data(), response.data(), response.size());
  EXPECT_RESULT_EQ(decoder.Take(response.size(), sink), OsError(13));
  EXPECT_EQ(sink.body, "");
}

TEST(ResponseDecoderTest, LargeBodyPassesThroughTheBufferWhole) {
  // Five buffers and 123 bytes more, so the body takes several full reads and a shorter last one,
  // and the buffer has to be emptied after each.
  std::string body(5 * ResponseDecoder::kBufferSize + 123, '\0');
  // Steps of 7 run through all 256 byte values, so the body also holds CR, LF and NUL, which must
  // pass through as plain data.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  Decoded d = Decode(
      {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body});
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.body, body);  // NUL bytes included
}

}  // namespace
