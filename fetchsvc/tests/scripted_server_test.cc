// Edge cases of the HTTP exchange, through the real program against a scripted server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "fetchsvc/fetch_file.h"
#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_stream.h"
#include "fetchsvc/tests/local_peers.h"
#include "fetchsvc/tests/service_harness.h"
#include "foundation/json_text.h"
#include "tests/windows_target.h"

namespace {

using std::chrono::milliseconds;

const std::string kFixedHeaders =
    "Accept: */*\r\n"
    "User-Agent: Mozilla/5.0\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n";

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string StreamError(const std::string& text) {
  return "{\"status\":\"error\",\"name\":\"f\",\"msg\":\"" + text + "\"}\r\n";
}

const std::string kBegin = "{\"status\":\"begin\",\"name\":\"f\"}\r\n";

class ScriptedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  }
  std::string Saved(const std::string& name) {
    return ReadFileOrEmpty(session_.save_dir() + "/" + name);
  }
  bool NoFiles() {
    return std::filesystem::is_empty(session_.stream_dir()) &&
           std::filesystem::is_empty(session_.save_dir());
  }
  FetchsvcSession session_;
};

TEST_F(ScriptedServerTest, GetSendsTheExactRequestWithEncodedParameters) {
  ScriptedHttpServer server({{Ok("hello")}});
  std::string lines = session_.Request(FetchsvcSession::StreamJson(
      server.Url("/dir/get"), "g.txt", ",\"n\":\"q\",\"v\":\"a b&c\",\"n\":\"x\",\"v\":\"\xE9\""));
  EXPECT_EQ(lines, QuietSuccessLines("f", 5));
  EXPECT_EQ(server.LastRequest(), "GET /dir/get?q=a%20b%26c&x=%E9 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                      std::to_string(server.port()) + "\r\n" + kFixedHeaders +
                                      "\r\n");
  EXPECT_EQ(Saved("g.txt"), "hello");
}

TEST_F(ScriptedServerTest, PostSendsTheParametersAsItsBody) {
  ScriptedHttpServer server({{Ok("ok")}});
  std::string lines = session_.Request(
      "{\"action\":\"stream\",\"method\":\"POST\",\"name\":\"f\",\"url\":\"" + server.Url("/form") +
      "\",\"saveAs\":\"p.txt\",\"n\":\"a\",\"v\":\"1\",\"n\":\"b\",\"v\":\"2\"}");
  EXPECT_EQ(lines, QuietSuccessLines("f", 2));
  EXPECT_EQ(server.LastRequest(),
            "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n" +
                kFixedHeaders + "Content-Length: 7\r\n\r\na=1&b=2");
}

// A CR LF in the url or a parameter name would add header lines and a second request:
// refused before connecting, as any other invalid argument.
TEST_F(ScriptedServerTest, ControlBytesInTheUrlOrAParameterNameAreRefusedBeforeConnecting) {
  struct Case {
    const char* what;
    std::string path;
    std::string extra;
  } cases[] = {
      {"CR LF in the url", "/a HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /b", ""},
      {"LF alone in the url", "/a\nX: 1", ""},
      {"TAB in the url", "/a\tb", ""},
      {"DEL in the url", "/a\x7F", ""},
      {"CR LF in a name", "/f", ",\"n\":\"a\r\nX-Injected: 1\",\"v\":\"1\""},
      {"a low control byte in a name", "/f", ",\"n\":\"\x01\",\"v\":\"1\""},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server({{Ok("x")}});
    EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url(c.path), "t.txt", c.extra)),
              StreamError(ByPlatform("Error: 0x10016 Invalid argument",
                                     "Error: 0x10057 Invalid parameter.")))
        << c.what;
    EXPECT_EQ(server.LastRequest(), "") << c.what;
    EXPECT_TRUE(NoFiles()) << c.what;
  }
}

TEST_F(ScriptedServerTest, SpacesInTheUrlAndParameterNamesGoOutEncoded) {
  ScriptedHttpServer server({{Ok("ok")}});
  std::string lines = session_.Request(FetchsvcSession::StreamJson(
      server.Url("/my dir/a b.txt"), "s.txt", ",\"n\":\"a b&c=d\",\"v\":\"1 2\""));
  EXPECT_EQ(lines, QuietSuccessLines("f", 2));
  EXPECT_EQ(server.LastRequest(),
            "GET /my%20dir/a%20b.txt?a%20b%26c%3Dd=1%202 HTTP/1.1\r\nHost: "
            "127.0.0.1:" +
                std::to_string(server.port()) + "\r\n" + kFixedHeaders + "\r\n");
}

TEST_F(ScriptedServerTest, ParameterNamesGoAsWrittenWhereThatCannotChangeTheRequest) {
  ScriptedHttpServer server({{Ok("ok")}});
  std::string lines = session_.Request(FetchsvcSession::StreamJson(
      server.Url("/n"), "n.txt",
      ",\"n\":\"item_id\",\"v\":\"1\",\"n\":\"x.y\",\"v\":\"2\",\"n\":\"items[]\",\"v\":\"3\","
      "\"n\":\"a-b~c\",\"v\":\"4\",\"n\":\"a#b%c+d\",\"v\":\"5\",\"n\":\"\xC3\xA9\",\"v\":\"6\""));
  EXPECT_EQ(lines, QuietSuccessLines("f", 2));
  EXPECT_EQ(server.LastRequest(),
            "GET /n?item_id=1&x.y=2&items[]=3&a-b~c=4&a%23b%25c%2Bd=5&%C3%A9=6 HTTP/1.1\r\nHost: "
            "127.0.0.1:" +
                std::to_string(server.port()) + "\r\n" + kFixedHeaders + "\r\n");
}

TEST_F(ScriptedServerTest, ResponseSentOneByteAtATimeIsDecodedWhole) {
  const std::string chunked =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
  ScriptedHttpServer server({EveryByte(chunked), milliseconds(2)});
  EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/c"), "c.txt")),
            QuietSuccessLines("f", 5));
  EXPECT_EQ(Saved("c.txt"), "abcde");
}

TEST_F(ScriptedServerTest, BodyRunningToTheCloseCompletesWithItsSize) {
  ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\n\r\n", "some ", "bytes"}, milliseconds(20)});
  EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/c"), "c.txt")),
            QuietSuccessLines("f", 10));
  EXPECT_EQ(Saved("c.txt"), "some bytes");
}

TEST_F(ScriptedServerTest, NotFoundAnswersCodeOneWithTheStatusTextAndWritesNoFile) {
  ScriptedHttpServer server({{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}});
  EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/x"), "x.txt")),
            kBegin + StreamError("Error: 0x00001  404 Not Found"));
  EXPECT_TRUE(NoFiles());
}

// A status text that is not UTF-8 still gives a line a JSON parser reads: each byte of it
// written as the Latin-1 character it would be.
TEST_F(ScriptedServerTest, AStatusTextThatIsNotUtf8IsEscapedByteByByte) {
  ScriptedHttpServer server(
      {{"HTTP/1.1 404 Nicht gefunden \xFC\xFF\r\nContent-Length: 0\r\n\r\n"}});
  const std::string lines =
      session_.Request(FetchsvcSession::StreamJson(server.Url("/x"), "x.txt"));
  EXPECT_EQ(lines, kBegin + StreamError("Error: 0x00001  404 Nicht gefunden \\u00fc\\u00ff"));
  EXPECT_TRUE(IsValidUtf8(lines));
  EXPECT_TRUE(NoFiles());
}

TEST_F(ScriptedServerTest, ContentLengthZeroGivesAnEmptyFile) {
  ScriptedHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
  EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/e"), "e.txt")),
            QuietSuccessLines("f", 0));
  EXPECT_TRUE(std::filesystem::exists(session_.save_dir() + "/e.txt"));
  EXPECT_EQ(Saved("e.txt"), "");
}

// A save folder on another file system than the stream folder (/dev/shm is its own on these
// machines): the file is copied, and appears under its name whole, with no "~" copy left.
TEST_F(ScriptedServerTest, AcrossFileSystemsTheWholeFileArrivesUnderItsName) {
  char tmpl[] = "/dev/shm/fetchsvc-save-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string save = tmpl;
  struct stat shm {};
  struct stat stream {};
  const bool apart = stat(save.c_str(), &shm) == 0 &&
                     stat(session_.stream_dir().c_str(), &stream) == 0 &&
                     shm.st_dev != stream.st_dev;
  if (apart) {
    ASSERT_EQ(
        session_.Request("{\"action\":\"initialize\",\"streamFolder\":\"" + session_.stream_dir() +
                         "\",\"saveFolder\":\"" + save + "\",\"mid\":\"1\"}"),
        "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
    const std::string body(200000, 'x');
    ScriptedHttpServer server({{Ok(body)}});
    EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/c"), "c.bin")),
              QuietSuccessLines("f", body.size()));
    EXPECT_TRUE(ReadFileOrEmpty(save + "/c.bin") == body);
    EXPECT_FALSE(std::filesystem::exists(save + "/~c.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(session_.stream_dir()));
  }
  std::error_code ec;
  std::filesystem::remove_all(save, ec);
  if (!apart) GTEST_SKIP() << "/dev/shm is on the same file system";
}

TEST_F(ScriptedServerTest, EarlyCloseAtEveryStageIsAFailure) {
  struct Case {
    const char* stage;
    std::vector<std::string> pieces;
  } cases[] = {
      {"before the status line", {}},
      {"inside the header block", {"HTTP/1.1 200 OK\r\nContent-Le"}},
      {"before Content-Length bytes", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "abc"}},
      {"before the zero-size chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"}},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server({c.pieces, milliseconds(20)});
    EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.Url("/t"), "t.txt")),
              kBegin + StreamError("Error: 0x000D5 Error recv from Host"))
        << c.stage;
    EXPECT_FALSE(std::filesystem::exists(session_.save_dir() + "/t.txt")) << c.stage;
  }
}

// Which pieces a loaded machine delivers together is not fixed, so the exact pacing is
// tested on a manual clock (fetch_file_test.cc); here at least one event must come between
// the begin line and the final event.
TEST_F(ScriptedServerTest, SlowBodyReportsPacedProgressBeforeTheFinalEvent) {
  ScriptedHttpServer server(
      {{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", "abc", "def", "ghi"}, milliseconds(300)});
  std::string lines = session_.Request(
      FetchsvcSession::StreamJson(server.Url("/s"), "s.txt", ",\"progress\":\"true\""));
  const std::string progress = "{\"event\":\"progress\",\"name\":\"f\",\"bytesLoaded\":\"";
  const std::string final_lines =
      progress + "9\",\"bytesTotal\":\"9\"}\r\n" + "{\"event\":\"complete\",\"name\":\"f\"}\r\n";
  ASSERT_EQ(lines.rfind(kBegin, 0), 0u) << lines;
  ASSERT_GE(lines.size(), kBegin.size() + final_lines.size()) << lines;
  EXPECT_EQ(lines.substr(lines.size() - final_lines.size()), final_lines) << lines;
  std::string middle =
      lines.substr(kBegin.size(), lines.size() - kBegin.size() - final_lines.size());
  const std::string at3 = progress + "3\",\"bytesTotal\":\"9\"}\r\n";
  const std::string at6 = progress + "6\",\"bytesTotal\":\"9\"}\r\n";
  EXPECT_TRUE(middle == at3 || middle == at6 || middle == at3 + at6) << lines;
  EXPECT_EQ(Saved("s.txt"), "abcdefghi");
}

TEST_F(ScriptedServerTest, ASecondRequestInTheSameReadWaitsForTheFirstTransfer) {
  ScriptedHttpServer server(
      {{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab", "cd"}, milliseconds(200)});
  session_.process().Write(FetchsvcSession::StreamJson(server.Url("/1"), "1.txt") + "\r\n" +
                           FetchsvcSession::StreamJson(server.Url("/2"), "2.txt") + "\r\n");
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += session_.process().ReadLine(std::chrono::seconds(30));
  EXPECT_EQ(lines, QuietSuccessLines("f", 4) + QuietSuccessLines("f", 4));
  EXPECT_EQ(Saved("1.txt"), "abcd");
  EXPECT_EQ(Saved("2.txt"), "abcd");
}

// The real socket path's readiness wait, with 2 seconds in place of 30 (long enough for the
// server thread to answer on a loaded machine).
TEST(NetworkStallTest, AServerThatGoesSilentEndsTheTransferWithTimeOut) {
  ScriptedHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, {}, true});
  TempDir stream_dir;
  TempDir save_dir;
  auto opener = MakeNetworkOpener(SystemClock(), {milliseconds(5000), milliseconds(2000)});
  ReplyWriter writer(-1);  // lines are not under test here
  FetchContext context{*opener, SystemClock(), writer};
  StreamRequest request{"GET", false, "f", server.Url("/stall"), "s.txt", {}};
  std::string status_text;
  EXPECT_EQ(FetchFile({stream_dir.path(), save_dir.path()}, request, context, &status_text),
            fetchsvc::kRecvTimeout);
  EXPECT_EQ(ReadFileOrEmpty(stream_dir.File("s.txt")), "abc");
  EXPECT_FALSE(std::filesystem::exists(save_dir.File("s.txt")));
}

// The start of a server hello record announcing 16 KiB, then zeros: the handshake can
// never end, however long the client waits.
std::vector<std::string> EndlessHandshake(std::size_t bytes) {
  std::string hello("\x16\x03\x03\x40\x00\x02", 6);
  hello.resize(bytes, '\0');
  return EveryByte(hello);
}

// The whole handshake has a deadline of its own: a server that sends nothing, or sends a
// byte now and then, each within the receive time-out, ends the transfer with 216 (the
// receive time-out here well above the handshake limit, so only that limit can end it).
TEST(NetworkStallTest, AHandshakeThatDoesNotEndInTimeEndsTheTransferWithTimeOut) {
  struct Case {
    const char* what;
    Script script;
  } cases[] = {
      {"silent after accepting", {{}, {}, true, true}},
      {"a byte every 100 ms", {EndlessHandshake(100), milliseconds(100), true, true}},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server(c.script);
    TempDir stream_dir;
    TempDir save_dir;
    auto opener = MakeNetworkOpener(SystemClock(),
                                    {milliseconds(5000), milliseconds(5000), milliseconds(1500)});
    ReplyWriter writer(-1);  // lines are not under test here
    FetchContext context{*opener, SystemClock(), writer};
    StreamRequest request{"GET", false, "f", server.TlsUrl("/h"), "h.txt", {}};
    std::string status_text;
    EXPECT_EQ(FetchFile({stream_dir.path(), save_dir.path()}, request, context, &status_text),
              fetchsvc::kRecvTimeout)
        << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(stream_dir.path())) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(save_dir.path())) << c.what;
  }
}

// The program itself, with its own 30 s handshake limit, against a server that sends a byte
// every second: under wine this is the SChannel handshake (the Linux one is the case above,
// on a short limit).
TEST_F(ScriptedServerTest, ATricklingHandshakeEndsWithTimeOutAndNoFile) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "OpenSSL's handshake limit is tested in-process";
  ScriptedHttpServer server({EndlessHandshake(60), milliseconds(1000), true, true});
  EXPECT_EQ(session_.Request(FetchsvcSession::StreamJson(server.TlsUrl("/h"), "h.txt")),
            StreamError("Error: 0x000D8 TimeOut recv from Host"));
  EXPECT_TRUE(NoFiles());
}

}  // namespace
