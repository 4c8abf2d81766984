/*
 * Checks percent-encoding, url splitting and the exact text of GET and POST requests, all without
 * a network. The table tests add the input to each failure message, which tells the rows apart.
 * The request tests feed the result of ParseTarget into BuildRequest, so a change in either can
 * break them.
 */
#include "fetchsvc/http_request.h"

#include <gtest/gtest.h>

#include "fetchsvc/percent_encode.h"

namespace {

TEST(PercentEncodeTest, LettersAndDigitsStayEverythingElseIsEncoded) {
  // The row with "\x00\x7F\xFF" passes its length, 3, because a string made from the bare literal
  // would end at the NUL. The bytes 0xE9 and 0xFF have to give two hex digits even where char is
  // signed.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a b&c", "a%20b%26c"},
      {"\xE9", "%E9"},
      {"AZaz09", "AZaz09"},
      {"-._~/?=%+", "%2D%2E%5F%7E%2F%3F%3D%25%2B"},
      {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

// Names go as written wherever that cannot change the request; what would end the name
// or the pair, or is not ASCII, is encoded like a value.
TEST(PercentEncodeTest, NamesKeepLettersDigitsAndUnreservedMarks) {
  // The "%" is encoded as well, so names have to be passed in unencoded: "a%20b" would come out as
  // "a%2520b".
  struct Case {
    std::string in, out;
  } cases[] = {
      {"item_id", "item_id"},
      {"x.y", "x.y"},
      {"items[]", "items[]"},
      {"a-b~c", "a-b~c"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"a#b%c+d", "a%23b%25c%2Bd"},
      {"\xC3\xA9\xFF", "%C3%A9%FF"},
      {"/?;:@!$'()*,\"<>\\^`{|}",
       "%2F%3F%3B%3A%40%21%24%27%28%29%2A%2C%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncodeName(c.in), c.out) << c.in;
}

TEST(ParseTargetTest, SchemeHostPortAndPath) {
  // In the last three rows the ports abc, 0 and 70000 are not accepted, so host stays equal to
  // host_text and the port stays 80.
  struct Case {
    std::string url, host_text, host;
    std::uint16_t port;
    bool tls;
    std::string path;
  } cases[] = {
      {"https://h/a/b.zip", "h", "h", 443, true, "/a/b.zip"},
      // Schemes are case-insensitive: an HTTPS url is never fetched in the clear.
      {"HTTPS://h/", "h", "h", 443, true, "/"},
      {"http://example.com", "example.com", "example.com", 80, false, "/"},
      {"example.com/x?y=1#f", "example.com", "example.com", 80, false, "/x?y=1#f"},
      {"http://127.0.0.1:8080/f", "127.0.0.1:8080", "127.0.0.1", 8080, false, "/f"},
      {"https://localhost:8443/", "localhost:8443", "localhost", 8443, true, "/"},
      {"http://h:abc/f", "h:abc", "h:abc", 80, false, "/f"},
      {"http://h:0/f", "h:0", "h:0", 80, false, "/f"},
      {"http://h:70000/f", "h:70000", "h:70000", 80, false, "/f"},
  };
  for (const Case& c : cases) {
    HttpTarget t = ParseTarget(c.url);
    EXPECT_EQ(t.host_text, c.host_text) << c.url;
    EXPECT_EQ(t.host, c.host) << c.url;
    EXPECT_EQ(t.port, c.port) << c.url;
    EXPECT_EQ(t.tls, c.tls) << c.url;
    EXPECT_EQ(t.path, c.path) << c.url;
  }
}

TEST(BuildRequestTest, GetAlwaysWritesTheQuestionMark) {
  StreamRequest request;
  request.method = "GET";
  request.url = "https://h/a/b.zip";
  EXPECT_EQ(BuildRequest(request, ParseTarget(request.url)),
            "GET /a/b.zip? HTTP/1.1\r\n"
            "Host: h\r\n"
            "Accept: */*\r\n"
            "User-Agent: Mozilla/5.0\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  // The values are encoded here because BuildQuery copies them as they are.
  request.parameters = {{"q", PercentEncode("a b&c")}, {"x", PercentEncode("\xE9")}};
  // The first 40 characters run up to the CR after the version; the header lines were already
  // compared above.
  EXPECT_EQ(BuildRequest(request, ParseTarget(request.url)).substr(0, 40),
            "GET /a/b.zip?q=a%20b%26c&x=%E9 HTTP/1.1\r");
}

TEST(BuildRequestTest, PostSendsTheQueryAsItsBody) {
  StreamRequest request;
  request.method = "POST";
  request.url = "http://127.0.0.1:8080/form";
  request.parameters = {{"a", "1"}, {"b", "2"}};
  // Content-Length is 7, the size of "a=1&b=2", and Host keeps the ":8080" that the target's host
  // field drops.
  EXPECT_EQ(BuildRequest(request, ParseTarget(request.url)),
            "POST /form HTTP/1.1\r\n"
            "Host: 127.0.0.1:8080\r\n"
            "Accept: */*\r\n"
            "User-Agent: Mozilla/5.0\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 7\r\n"
            "\r\n"
            "a=1&b=2");
}

}  // namespace
