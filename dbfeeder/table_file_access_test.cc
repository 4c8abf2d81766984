/*
 * Checks the naming and moving of failed files and the locking of table files, using real files in
 * a temporary folder. A second descriptor in the same process plays the producer, and the wait
 * callback is replaced by one that returns at once, so no retry really sleeps.
 */
#include "dbfeeder/table_file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "dbfeeder/result_codes.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

using dbfeeder::ErrorText;  // the texts EXPECT_RESULT_EQ prints

// tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2024, 07:08:09.
std::tm SomeTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  return t;
}

TEST(ErrorFolderTest, NamesCarryTheTimeAndACounterWhenTaken) {
  EXPECT_EQ(ErrorFolderName(SomeTime(), "items.txt", 0), "20240305_070809_items.txt");
  EXPECT_EQ(ErrorFolderName(SomeTime(), "items.txt", 2), "20240305_070809-2_items.txt");
  // Cut to 255 bytes, never inside a character.
  EXPECT_EQ(ErrorFolderName(SomeTime(), std::string(246, 'n') + ".txt", 0),
            "20240305_070809_" + std::string(239, 'n'));
  // The one-byte "n" puts each two-byte letter's first byte at an odd offset. The prefix
  // "20240305_070809-12_" takes 19 bytes and leaves 236, which falls inside a letter, so the cut
  // steps back to 235. Without the "n" the limit would fall between letters and that step would go
  // untested.
  std::string cyrillic = "n";
  for (int i = 0; i < 120; ++i) cyrillic += "\xD0\x9F";
  EXPECT_EQ(ErrorFolderName(SomeTime(), cyrillic, 12),
            "20240305_070809-12_" + cyrillic.substr(0, 235));
}

TEST(ErrorFolderTest, ACollisionKeepsBothFiles) {
  TempDir dir;
  const std::string errors = dir.File("errors");
  ASSERT_EQ(mkdir(errors.c_str(), 0755), 0);
  // Name and time are the same in each round, so the second file finds counter 0 taken and the
  // third finds 0 and 1 taken.
  for (const char* body : {"first", "second", "third"}) {
    WriteFileOrDie(dir.File("bad.txt"), body);
    ASSERT_RESULT_EQ(MoveToErrorFolder(dir.File("bad.txt"), errors, "bad.txt", SomeTime()),
                     kSuccess);
  }
  EXPECT_EQ(ReadFileOrEmpty(errors + "/20240305_070809_bad.txt"), "first");
  EXPECT_EQ(ReadFileOrEmpty(errors + "/20240305_070809-1_bad.txt"), "second");
  EXPECT_EQ(ReadFileOrEmpty(errors + "/20240305_070809-2_bad.txt"), "third");
  EXPECT_EQ(access(dir.File("bad.txt").c_str(), F_OK), -1);
}

TEST(ErrorFolderTest, AMissingErrorFolderLeavesTheFile) {
  TempDir dir;
  WriteFileOrDie(dir.File("bad.txt"), "x");
  // Only a taken name leads to another counter and only a different file system leads to a copy;
  // this error is returned at once with the source untouched.
  EXPECT_RESULT_EQ(MoveToErrorFolder(dir.File("bad.txt"), dir.File("none"), "bad.txt", SomeTime()),
                   OsError(ENOENT));
  EXPECT_EQ(ReadFileOrEmpty(dir.File("bad.txt")), "x");
}

TEST(LockedTableFileTest, AHeldLockIsRetriedFourTimesThenASharingViolation) {
  TempDir dir;
  WriteFileOrDie(dir.File("t.txt"), "abc");
  // flock belongs to the open file description, not the process, so this descriptor conflicts with
  // the one Open makes.
  int producer = open(dir.File("t.txt").c_str(), O_RDONLY);
  ASSERT_EQ(flock(producer, LOCK_EX), 0);
  int waits = 0;
  LockedTableFile file;
  ResultCode code = file.Open(dir.File("t.txt"), [&] { ++waits; });
  EXPECT_TRUE(IsSharingViolation(code));
  // Four waits mean five attempts: the last failure returns without waiting again.
  EXPECT_EQ(waits, kSharingRetries);
  close(producer);

  // The first object still has its descriptor open but never got the lock, so it does not hold
  // this one off.
  LockedTableFile again;
  ASSERT_RESULT_EQ(again.Open(dir.File("t.txt"), [] {}), kSuccess);
  FileText text;
  ASSERT_RESULT_EQ(again.ReadAll(text), kSuccess);
  EXPECT_EQ(text.view(), "abc");
}

TEST(LockedTableFileTest, TheLockIsReleasedWithinTheRetries) {
  TempDir dir;
  WriteFileOrDie(dir.File("t.txt"), "abc");
  int producer = open(dir.File("t.txt").c_str(), O_RDONLY);
  ASSERT_EQ(flock(producer, LOCK_EX), 0);
  LockedTableFile file;
  // The first attempt fails, the callback closes the producer's only descriptor and so drops its
  // lock, and the second attempt succeeds.
  EXPECT_RESULT_EQ(file.Open(dir.File("t.txt"), [&] { close(producer); }), kSuccess);
}

TEST(LockedTableFileTest, AMissingFileIsAnOsError) {
  TempDir dir;
  LockedTableFile file;
  // Opening fails before the lock loop is reached, so a missing file is not retried.
  EXPECT_RESULT_EQ(file.Open(dir.File("none"), [] {}), OsError(ENOENT));
}

}  // namespace
