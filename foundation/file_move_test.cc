/*
 * Checks in a temporary folder that a move replaces an existing target, and that a failed move
 * leaves the target's content alone.
 */
#include "foundation/file_move.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

TEST(MoveFileReplacing, ReplacesAnExistingFileAndKeepsItWhenTheSourceIsMissing) {
  TempDir dir;
  WriteFileOrDie(dir.File("Labels.def"), "old");
  WriteFileOrDie(dir.File("Labels.def.tmp"), "new");
  ASSERT_RESULT_EQ(MoveFileReplacing(dir.File("Labels.def.tmp"), dir.File("Labels.def")), kSuccess);
  EXPECT_EQ(ReadFileOrEmpty(dir.File("Labels.def")), "new");
  EXPECT_EQ(ReadFileOrEmpty(dir.File("Labels.def.tmp")), "");
  // The first move used up the source, so repeating it fails with ENOENT.
  EXPECT_RESULT_EQ(MoveFileReplacing(dir.File("Labels.def.tmp"), dir.File("Labels.def")),
                   OsError(ENOENT));
  EXPECT_EQ(ReadFileOrEmpty(dir.File("Labels.def")), "new");
}
