/*
 * Runs the profile functions on files in a temporary folder, covering lookup with its fallback and
 * the exact bytes left after a series of writes.
 */
#include "foundation/ini_profile.h"

#include <gtest/gtest.h>

#include "tests/test_paths.h"

TEST(IniProfile, ReadsValuesCaseInsensitively) {
  TempDir dir;
  // Mixes both line endings and puts spaces around '=' and after the value, which the reader must
  // strip while keeping the inner one.
  WriteFileOrDie(dir.File("p.dat"), "[Init]\r\nData=1B40\r\n[Other]\nData = x y \n");
  EXPECT_EQ(GetProfileString(dir.File("p.dat"), "init", "data", "-"), "1B40");
  EXPECT_EQ(GetProfileString(dir.File("p.dat"), "Other", "Data", "-"), "x y");
  EXPECT_EQ(GetProfileString(dir.File("p.dat"), "Init", "Missing", "-"), "-");
  EXPECT_EQ(GetProfileString(dir.File("none.dat"), "Init", "Data", "-"), "-");
}

TEST(IniProfile, WritesKeepingOtherLines) {
  TempDir dir;
  const std::string path = dir.File("111.log");
  ASSERT_TRUE(WriteProfileString(path, "0", "0", "first"));
  ASSERT_TRUE(WriteProfileString(path, "0", "1", "second"));
  // Rewriting key 0 replaces its line in place, so it stays ahead of key 1.
  ASSERT_TRUE(WriteProfileString(path, "0", "0", "again"));
  ASSERT_TRUE(WriteProfileString(path, "x", "k", "v"));
  EXPECT_EQ(ReadFileOrEmpty(path), "[0]\r\n0=again\r\n1=second\r\n[x]\r\nk=v\r\n");
  EXPECT_EQ(GetProfileString(path, "0", "1", ""), "second");
}
