// One database between the Linux program, the program under test (dbfeeder.exe under wine
// when the tests drive the Windows build) and the sqlcipher tool: each opens with the key
// what the others wrote, row for row, and a wrong key is refused with the same line.
#include <gtest/gtest.h>

#include "dbfeeder/tests/service_harness.h"

namespace {

constexpr const char* kSuccess = "{\"status\":\"success\",\"mid\":\"1\"}\r\n";
constexpr const char* kItemsFile = "items\tid\t\t\nid\tname\n";

std::string Apply(DbfeederRun& run, const std::string& name, const std::string& rows) {
  run.Drop(name, kItemsFile + rows);
  return run.NextLine();
}

TEST(InterchangeTest, EachProgramReadsAndExtendsWhatTheOtherWrote) {
  DbfeederRun run;
  ASSERT_EQ(run.Sql("CREATE TABLE items(id INTEGER, name TEXT);"), "");

  run.StartLinuxProgram();
  ASSERT_EQ(run.Initialize(), kSuccess);
  EXPECT_EQ(Apply(run, "a.txt", "1\tone\n2\ttwo\n"), UpdateLineFor("items", 2, 0, "a.txt", ""));
  run.Shutdown();

  // Row 2 is below the mark read from the Linux program's rows, so it is updated in place.
  run.Start();
  ASSERT_EQ(run.Initialize(), kSuccess);
  EXPECT_EQ(Apply(run, "b.txt", "2\tTWO\n3\tthree\n"), UpdateLineFor("items", 2, 0, "b.txt", ""));
  run.Shutdown();
  EXPECT_EQ(run.Sql("SELECT * FROM items ORDER BY id;"), "1|one\n2|TWO\n3|three\n");

  run.StartLinuxProgram();
  ASSERT_EQ(run.Initialize(), kSuccess);
  EXPECT_EQ(Apply(run, "c.txt", "3\tTHREE\n4\tfour\n"), UpdateLineFor("items", 2, 0, "c.txt", ""));
  run.Shutdown();
  EXPECT_EQ(run.Sql("SELECT * FROM items ORDER BY id;"), "1|one\n2|TWO\n3|THREE\n4|four\n");
}

TEST(InterchangeTest, AWrongKeyGivesTheSameLineFromBothPrograms) {
  DbfeederRun run;
  ASSERT_EQ(run.Sql("CREATE TABLE items(id INTEGER, name TEXT);"), "");
  const std::string refused =
      "{\"status\": \"Error: 0x0001A file is encrypted or is not a database\",\"mid\":\"1\"}\r\n";
  run.StartLinuxProgram();
  EXPECT_EQ(run.Initialize("wrong-key-text"), refused);
  run.Stop();
  run.Start();
  EXPECT_EQ(run.Initialize("wrong-key-text"), refused);
  run.Stop();
}

}  // namespace
