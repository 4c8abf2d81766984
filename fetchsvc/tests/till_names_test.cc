// The till's names (tests/till_names.h) as saveAs names and folders, through the real
// program: each download is saved under exactly the name given, whole.
#include "tests/till_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fetchsvc/tests/local_peers.h"
#include "fetchsvc/tests/service_harness.h"

namespace {

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(FetchsvcTillNamesTest, EachDownloadIsSavedUnderTheNameGiven) {
  FetchsvcSession session;
  ASSERT_EQ(session.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  const auto& names = TillFileNames();
  ScriptedHttpServer server({{Ok("body")}});
  for (const std::string& name : names) {
    const std::string lines = session.Request(FetchsvcSession::StreamJson(server.Url("/f"), name));
    EXPECT_EQ(lines, QuietSuccessLines("f", 4)) << name;
    EXPECT_EQ(ReadFileOrEmpty(session.save_dir() + "/" + name), "body") << name;
  }
  EXPECT_EQ(static_cast<std::size_t>(
                std::distance(std::filesystem::directory_iterator(session.save_dir()), {})),
            names.size());
}

// Folders whose files' paths exceed MAX_PATH, in `\\?\` form for the Windows program; the
// stream file is moved from one to the other.
TEST(FetchsvcTillNamesTest, LongAndVerbatimFoldersHoldTheDownload) {
  FetchsvcSession session;
  const std::string stream = MakeLongFolder(session.stream_dir());
  const std::string save = MakeLongFolder(session.save_dir());
  ASSERT_EQ(
      session.Request("{\"action\":\"initialize\",\"streamFolder\":\"" + VerbatimFormOf(stream) +
                      "\",\"saveFolder\":\"" + VerbatimFormOf(save) + "\",\"mid\":\"1\"}"),
      "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  const std::string name = TillFileNames().back();
  ScriptedHttpServer server({{Ok("long")}});
  EXPECT_EQ(session.Request(FetchsvcSession::StreamJson(server.Url("/f"), name)),
            QuietSuccessLines("f", 4));
  EXPECT_EQ(ReadFileOrEmpty(save + "/" + name), "long");
  EXPECT_TRUE(std::filesystem::is_empty(stream));
}

}  // namespace
