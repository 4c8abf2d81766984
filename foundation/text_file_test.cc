#include "foundation/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/os_errors.h"
#include "foundation/read_whole.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

TEST(ReadTextFile, ReadsWholeFileWithNul) {
  TempDir dir;
  const std::string bytes("a\0b\r\n\xff", 6);
  WriteFileOrDie(dir.File("t.xml"), bytes);
  std::string out;
  ASSERT_RESULT_EQ(ReadTextFile(dir.File("t.xml"), &out), kSuccess);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(out.c_str()[out.size()], '\0');
}

TEST(ReadTextFile, Failures) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(ReadTextFile(dir.File("missing"), &out), 0x10002u);
  EXPECT_RESULT_EQ(ReadTextFile(dir.path(), &out), OsError(EISDIR));
  WriteFileOrDie(dir.File("empty"), "");
  EXPECT_RESULT_EQ(ReadTextFile(dir.File("empty"), &out), kSuccess);
  EXPECT_TRUE(out.empty());
}

TEST(ReadTextFile, NonRegularFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::string out;
  // No writer ever opens the FIFO: a blocking open would wait here for ever.
  EXPECT_RESULT_EQ(ReadTextFile(dir.File("fifo"), &out), OsError(EINVAL));
  EXPECT_RESULT_EQ(ReadTextFile("/dev/null", &out), OsError(EINVAL));
}

// The reader is shared by services with different codes for a failed allocation: it answers
// the platform's own no-memory error, which each service turns into its code.
TEST(ReadWhole, MemoryThatCannotBeHadIsThePlatformsError) {
  std::string out;
  bool read = false;
  EXPECT_RESULT_EQ(ReadWhole(
                       UINT64_MAX,
                       [&read](std::span<char>, std::size_t* got) {
                         read = true;
                         *got = 0;
                         return kSuccess;
                       },
                       &out),
                   os_error::kNoMemory);
  EXPECT_FALSE(read);
}

TEST(ReadTextFile, AHeadCheckJudgesTheFirstBytesAndTheSizeBeforeTheRestIsRead) {
  TempDir dir;
  const std::string bytes = std::string(100, 'a') + "end";
  WriteFileOrDie(dir.File("f"), bytes);
  WriteFileOrDie(dir.File("short"), "abc");
  std::string seen_head;
  std::uint64_t seen_size = 0;
  auto accept = [&](std::string_view head, std::uint64_t size) {
    seen_head = head;
    seen_size = size;
    return kSuccess;
  };
  std::string out;
  ASSERT_RESULT_EQ(ReadTextFile(dir.File("f"), &out, accept), kSuccess);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(seen_head, bytes.substr(0, kFileHeadSize));
  EXPECT_EQ(seen_size, bytes.size());
  ASSERT_RESULT_EQ(ReadTextFile(dir.File("short"), &out, accept), kSuccess);
  EXPECT_EQ(out, "abc");
  EXPECT_EQ(seen_head, "abc");

  // A refusal is returned as it is, with nothing kept; a 3 GiB file costs only its head.
  WriteFileOrDie(dir.File("huge"), "BM");
  ASSERT_EQ(truncate(dir.File("huge").c_str(), std::int64_t{3} << 30), 0);
  auto refuse = [&](std::string_view head, std::uint64_t size) {
    seen_head = head;
    seen_size = size;
    return ResultCode{8};
  };
  EXPECT_EQ(ReadTextFile(dir.File("huge"), &out, refuse), 8u);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(seen_head, std::string("BM") + std::string(kFileHeadSize - 2, '\0'));
  EXPECT_EQ(seen_size, std::uint64_t{3} << 30);
}
