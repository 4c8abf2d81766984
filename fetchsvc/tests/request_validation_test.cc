// The front-end's requests that never reach a server: validation order, reply forms.
#include <gtest/gtest.h>

#include "fetchsvc/tests/service_harness.h"
#include "tests/windows_target.h"

namespace {

// One request line and the complete reply expected for it, line end included.
struct Case {
  std::string request;
  std::string reply;
};

// Each pair starts with a comma, so the result can only follow an earlier member, and the caller
// adds the closing brace. ManyParameters(2) gives ,"n":"p0","v":"1","n":"p1","v":"1".
std::string ManyParameters(int count) {
  std::string pairs;
  for (int i = 0; i < count; ++i) pairs += ",\"n\":\"p" + std::to_string(i) + "\",\"v\":\"1\"";
  return pairs;
}

// The cases share one session and run in order, so what an earlier request leaves behind is there
// for the later ones; moving a case can change what it tests. A mismatch does not stop the loop,
// and the request is printed to tell which case failed.
void RunCases(FetchsvcSession& session, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(session.Request(c.request), c.reply) << c.request;
}

// Nothing needs to listen on port 1: the missing folder is reported before any connection is
// tried. The stream request is repeated after the failed initialize to show that the "/a" given
// there was not kept.
TEST(RequestValidationTest, StreamBeforeAnyInitializeFailsWithNoStreamFolder) {
  FetchsvcSession session;
  RunCases(session,
           {{FetchsvcSession::StreamJson("http://127.0.0.1:1/x", "x"),
             "{\"status\":\"error\",\"name\":\"f\",\"msg\":\"Error: 0x000CC No parameter "
             "'streamFolder'\"}\r\n"},
            // A failed initialize leaves the service uninitialized as well.
            {"{\"action\":\"initialize\",\"streamFolder\":\"/a\",\"mid\":\"2\"}",
             "{\"status\":\"Error: 0x000CD No parameter 'saveFolder'\",\"mid\":\"2\"}\r\n"},
            {FetchsvcSession::StreamJson("http://127.0.0.1:1/x", "x"),
             "{\"status\":\"error\",\"name\":\"f\",\"msg\":\"Error: 0x000CC No parameter "
             "'streamFolder'\"}\r\n"}});
}

// With both streamFolder and mid absent, streamFolder is the one reported, so the folder is
// checked before the mid. The second case answers an empty mid although the first one sent "7": no
// mid carries over from an earlier request.
TEST(RequestValidationTest, InitializeChecksInOrderAndActionEmptiesTheMid) {
  FetchsvcSession session;
  // The replies show that members are read from left to right. A mid of "5" placed before the
  // action is lost, while a mid of "6" read before the malformed nested object still appears in
  // the error. The long folder is "/" plus 259 letters, 260 characters and so one too many;
  // reading stops there, and the mid "8" behind it never reaches the reply.
  RunCases(session,
           {
               {"{\"action\":\"initialize\",\"streamFolder\":\"/s\",\"saveFolder\":\"/"
                "d\",\"mid\":\"7\"}",
                "{\"status\":\"success\",\"mid\":\"7\"}\r\n"},
               {"{\"action\":\"initialize\",\"streamFolder\":\"/s\",\"saveFolder\":\"/d\"}",
                "{\"status\":\"Error: 0x000CB No parameter 'mid'\",\"mid\":\"\"}\r\n"},
               {"{\"action\":\"initialize\",\"saveFolder\":\"/d\"}",
                "{\"status\":\"Error: 0x000CC No parameter 'streamFolder'\",\"mid\":\"\"}\r\n"},
               {"{\"mid\":\"5\",\"action\":\"initialize\",\"streamFolder\":\"/"
                "s\",\"saveFolder\":\"/d\"}",
                "{\"status\":\"Error: 0x000CB No parameter 'mid'\",\"mid\":\"\"}\r\n"},
               // A line without any object: no action.
               {"", "{\"status\":\"Error: 0x000D2 No parameter 'action'\",\"mid\":\"\"}\r\n"},
               {"{\"mid\":\"5\"}",
                "{\"status\":\"Error: 0x000D2 No parameter 'action'\",\"mid\":\"5\"}\r\n"},
               {"{\"action\":\"copy\",\"mid\":\"5\"}",
                "{\"status\":\"Error: 0x000D1 Bad param 'action'\",\"mid\":\"\"}\r\n"},
               {"{\"action\":\"initialize\",\"mid\":\"6\",\"x\":{\"y\":\"1\"\r\n",
                "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"6\"}\r\n"},
               // A folder longer than its 259 characters is refused, never cut to another folder.
               {"{\"action\":\"initialize\",\"streamFolder\":\"/" + std::string(259, 's') +
                    "\",\"saveFolder\":\"/d\",\"mid\":\"8\"}",
                "{\"status\":\"Error: 0x000C8 Bad JSON format\",\"mid\":\"\"}\r\n"},
           });
}

// The requests leave out one thing at a time or break one limit, and each reply is a single error
// line with no begin line before it.
TEST(RequestValidationTest, StreamChecksInOrderBeforeConnecting) {
  FetchsvcSession session;
  // Needed first: without folders, a complete stream request would get the missing 'streamFolder'
  // error instead of the ones expected below.
  ASSERT_EQ(session.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  // The head shared by all replies; each case goes on with the name known when the error arose. A
  // bad method placed before the name gives an empty name, a bad progress placed after it gives
  // "f".
  const std::string error = "{\"status\":\"error\",\"name\":\"";
  // Two texts because the Windows program words this error, and numbers it, differently.
  const std::string invalid_argument =
      ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.");
  // The requests that break a parameter limit also lack a method and a url, yet answer with the
  // format error, so limits apply while the request is being read, ahead of the checks for missing
  // members. ManyParameters(65) sends p0 to p64. The last case passes every check and fails only
  // at the name lookup: .invalid is a reserved top-level domain that never resolves.
  RunCases(session, {
                        {"{\"action\":\"stream\",\"method\":\"get\",\"name\":\"f\"}",
                         error + "\",\"msg\":\"Error: 0x000C9 Bad param 'method'\"}\r\n"},
                        {"{\"action\":\"stream\",\"name\":\"f\",\"progress\":\"yes\"}",
                         error + "f\",\"msg\":\"Error: 0x000CA Bad param 'progress'\"}\r\n"},
                        {"{\"action\":\"stream\",\"name\":\"f\",\"url\":\"http://h/\"}",
                         error + "f\",\"msg\":\"Error: 0x000CE No parameter 'method'\"}\r\n"},
                        {"{\"action\":\"stream\",\"method\":\"POST\",\"url\":\"http://h/\"}",
                         error + "\",\"msg\":\"Error: 0x000CF No parameter 'name'\"}\r\n"},
                        {"{\"action\":\"stream\",\"method\":\"POST\",\"name\":\"f\"}",
                         error + "f\",\"msg\":\"Error: 0x000D0 No parameter 'url'\"}\r\n"},
                        // saveAs must name a file inside the folders; checked before connecting.
                        {FetchsvcSession::StreamJson("http://127.0.0.1:1/x", "../x"),
                         error + "f\",\"msg\":\"" + invalid_argument + "\"}\r\n"},
                        {"{\"action\":\"stream\",\"method\":\"GET\",\"name\":\"f\",\"url\":\"http:/"
                         "/127.0.0.1:1/\"}",
                         error + "f\",\"msg\":\"" + invalid_argument + "\"}\r\n"},
                        // Form parameters beyond their limits are refused, never cut or dropped.
                        {"{\"action\":\"stream\",\"name\":\"f\",\"n\":\"a\",\"v\":\"" +
                             std::string(334, ' ') + "\"}",
                         error + "f\",\"msg\":\"Error: 0x000C8 Bad JSON format\"}\r\n"},
                        {"{\"action\":\"stream\",\"name\":\"f\"" + ManyParameters(65) + "}",
                         error + "f\",\"msg\":\"Error: 0x000C8 Bad JSON format\"}\r\n"},
                        {"{\"action\":\"stream\",\"name\":\"f\",\"n\":\"" + std::string(24, 'n') +
                             "\",\"v\":\"1\"}",
                         error + "f\",\"msg\":\"Error: 0x000C8 Bad JSON format\"}\r\n"},
                        {FetchsvcSession::StreamJson("http://nothere.invalid/x", "x"),
                         error + "f\",\"msg\":\"Error: 0x000D3 Host is unresolved\"}\r\n"},
                    });
}

// The second object has no streamFolder and fails even though the first has just set one: an
// initialize is judged on its own members alone.
TEST(RequestValidationTest, TwoObjectsInOneReadAreAnsweredInOrderAndInputEndExits) {
  FetchsvcSession session;
  // Both objects go out in a single Write, so the second may already be waiting while the first is
  // answered.
  session.process().Write(
      "{\"action\":\"initialize\",\"streamFolder\":\"/s\",\"saveFolder\":\"/d\",\"mid\":\"a\"}\r\n"
      "{\"action\":\"initialize\",\"mid\":\"b\"}\r\n");
  EXPECT_EQ(session.process().ReadLine(), "{\"status\":\"success\",\"mid\":\"a\"}\r\n");
  EXPECT_EQ(session.process().ReadLine(),
            "{\"status\":\"Error: 0x000CC No parameter 'streamFolder'\",\"mid\":\"b\"}\r\n");
  // The end of input is what makes the service leave, so it must come before WaitExit; both
  // replies have been read by then, and the failed initialize does not change the exit code of 0.
  session.process().CloseInput();
  EXPECT_EQ(session.process().WaitExit(), 0);
}

}  // namespace
