/*
 * Pins the reply lines byte for byte, then checks the writer that sends them. The composing tests
 * compare returned strings; the writer tests send lines through a pipe and compare what comes out
 * at the other end, closing the write end so that the read loop finishes.
 */
#include "foundation/reply_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/reply_writer.h"

TEST(ReplyLines, ExactForms) {
  EXPECT_EQ(SuccessReplyWithMid("", "7"), "{\"status\":\"success\",\"mid\":\"7\"}\r\n");
  // The member brings its own comma, and an empty mid still appears as a member.
  EXPECT_EQ(SuccessReplyWithMid("\"count\":\"2\",", ""),
            "{\"status\":\"success\",\"count\":\"2\",\"mid\":\"\"}\r\n");
  EXPECT_EQ(FailureReplyWithMid("Error: 0x000C8 Bad JSON format", "7"),
            "{\"status\": \"Error: 0x000C8 Bad JSON format\",\"mid\":\"7\"}\r\n");
  EXPECT_EQ(StatusMidReply("success", "x"), "{\"status\":\"success\",\"mid\":\"x\"}\r\n");
  EXPECT_EQ(StatusReply("success"), "{\"status\":\"success\"}\r\n");
}

TEST(ReplyLines, TextsAreEscaped) {
  EXPECT_EQ(StatusMidReply("Error: 0x00001 \"x\"", "a\\b"),
            "{\"status\":\"Error: 0x00001 \\\"x\\\"\",\"mid\":\"a\\\\b\"}\r\n");
}

TEST(ReplyLines, TextsThatAreNotUtf8AreEscapedByteByByte) {
  // FC and FF never occur in UTF-8, and the final C3 lacks its second byte, so these three are
  // escaped; C3 A9 is a whole character and stays.
  EXPECT_EQ(StatusMidReply("Error: 0x00001  404 Nicht gefunden \xFC\xFF", "\xC3\xA9\xC3"),
            "{\"status\":\"Error: 0x00001  404 Nicht gefunden \\u00fc\\u00ff\",\"mid\":"
            "\"\xC3\xA9\\u00c3\"}\r\n");
}

// A line composed without the escaping still reaches the front-end as valid UTF-8, and a
// valid line goes byte for byte.
TEST(ReplyWriter, InvalidSequencesAreMendedOnTheWayOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ReplyWriter writer(fds[1]);
  writer.WriteLine("{\"name\":\"caf\xE9 \xC3\xA9\"}\r\n");
  writer.WriteLine("{\"name\":\"\xF0\x9F\x98\x80\\u0001\"}\r\n");
  close(fds[1]);
  std::string received;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(received,
            "{\"name\":\"caf\\u00e9 \xC3\xA9\"}\r\n"
            "{\"name\":\"\xF0\x9F\x98\x80\\u0001\"}\r\n");
}

// Lines written from two threads arrive whole.
TEST(ReplyWriter, LinesFromTwoThreadsNeverInterleave) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ReplyWriter writer(fds[1]);
  // The lines come to 3010 and 5010 bytes; the second is above Linux's 4096-byte limit for atomic
  // pipe writes, so only the writer's lock keeps it whole.
  const std::string a = "{\"a\":\"" + std::string(3000, 'a') + "\"}\r\n";
  const std::string b = "{\"b\":\"" + std::string(5000, 'b') + "\"}\r\n";
  std::string received;
  // The 400 lines are about 1.6 MB, far more than a pipe holds by default; without a concurrent
  // reader the writers would block for good.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  });
  std::thread t1([&] {
    for (int i = 0; i < 200; ++i) writer.WriteLine(a);
  });
  std::thread t2([&] {
    for (int i = 0; i < 200; ++i) writer.WriteLine(b);
  });
  t1.join();
  t2.join();
  // Closed only after both writers are done; the reader then sees the end, and joining it makes
  // `received` ready to use here.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  size_t pos = 0, lines = 0;
  while (pos < received.size()) {
    size_t end = received.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = received.substr(pos, end + 2 - pos);
    ASSERT_TRUE(line == a || line == b) << "line " << lines << " is mixed";
    pos = end + 2;
    ++lines;
  }
  EXPECT_EQ(lines, 400u);
}
