/*
 * Runs the loop over real pipes and checks where it cuts its input into chunks, then checks
 * separately how a chunk is split into objects. Chunks feeds the pipe from a second thread and
 * collects what is dispatched; closing the write end is what lets the loop return true.
 */
#include "foundation/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the loop over what `feed` writes into a pipe and returns the chunks dispatched.
std::vector<std::string> Chunks(const ReadPolicy& policy, const std::function<void(int fd)>& feed) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    feed(fds[1]);
    close(fds[1]);
  });
  std::vector<std::string> chunks;
  bool ended = RunMainLoop(fds[0], policy, [&](char* chunk, std::size_t length) {
    EXPECT_EQ(chunk[length], '\0');
    EXPECT_LE(length, std::max(policy.buffer_size, policy.read_size));
    // Copied, because the loop reads the next chunk into the same buffer.
    chunks.emplace_back(chunk, length);
    return LoopAction::kContinue;
  });
  // The read end stays open until the writer is done, as writing to a pipe without a reader raises
  // SIGPIPE.
  writer.join();
  close(fds[0]);
  EXPECT_TRUE(ended);
  return chunks;
}

void WriteAll(int fd, const std::string& s) {
  // A failed ASSERT leaves only this function, so the calling test goes on.
  ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

TEST(MainLoop, JoinsAnObjectSplitOverReads) {
  ReadPolicy policy{1024, 1024, false, BackslashRule::kOrdinary};
  auto chunks = Chunks(policy, [](int fd) {
    WriteAll(fd, "{\"action\":\"ini");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteAll(fd, "tialize\",\"mid\":\"7\"}\r\n");
  });
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0], "{\"action\":\"initialize\",\"mid\":\"7\"}\r\n");
}

TEST(MainLoop, LineEndedPieceIsNotJoined) {
  ReadPolicy policy{1024, 1024, false, BackslashRule::kOrdinary};
  auto chunks = Chunks(policy, [](int fd) {
    WriteAll(fd, "{\"a\":\"1\"\r\n");
    // Without the pause one read could take both lines and give a single chunk.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteAll(fd, "{\"b\":\"2\"}\r\n");
  });
  ASSERT_EQ(chunks.size(), 2u);
}

TEST(MainLoop, FullBufferStillEndsWithNul) {
  ReadPolicy policy{8, 8, false, BackslashRule::kOrdinary};
  // The object is 24 bytes long, so the buffer is full at 8 with the object still open, and the
  // loop must dispatch the unfinished piece.
  auto chunks = Chunks(policy, [](int fd) { WriteAll(fd, "{\"abcdefghijklmnop\":\"1\"}"); });
  ASSERT_FALSE(chunks.empty());
  for (const auto& c : chunks) EXPECT_LE(c.size(), 8u);
}

TEST(MainLoop, LabelPolicyJoinsUntilLineEnd) {
  // With at most 4 bytes a read, the 19 bytes need at least five reads, all joined within the 64
  // allowed.
  ReadPolicy policy{4, 64, true, BackslashRule::kNextLiteral};
  auto chunks = Chunks(policy, [](int fd) { WriteAll(fd, "{\"a\":\"1\"}{\"b\":\"2\"}\n"); });
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0], "{\"a\":\"1\"}{\"b\":\"2\"}\n");
}

TEST(MainLoop, StopEndsTheLoop) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The write end stays open during the loop, so a false result comes from kStop and not from the
  // end of input.
  WriteAll(fds[1], "{}");
  int calls = 0;
  bool ended = RunMainLoop(fds[0], ReadPolicy{}, [&](char*, std::size_t) {
    ++calls;
    return LoopAction::kStop;
  });
  EXPECT_FALSE(ended);
  EXPECT_EQ(calls, 1);
  close(fds[0]);
  close(fds[1]);
}

TEST(ForEachRequestObject, AnswersEveryObjectInOrder) {
  std::string chunk = "{\"a\":\"1\"}\r\n junk {\"b\":\"2\"}\r\n";
  std::vector<std::size_t> starts;
  ForEachRequestObject(chunk.data(), [&](std::size_t start) {
    starts.push_back(start);
    class Ignore : public PairHandler {
      void OnPair(std::string_view, std::string_view) override {}
    } ignore;
    // The first scan stops after the object at 0; the search for the next brace then skips the
    // line end and " junk " and lands on 17.
    return ScanObject(chunk.data(), start, ScannerVariant{}, ignore).next;
  });
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 17}));
}

}  // namespace
