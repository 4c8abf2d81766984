// The command loop through the real program and the real SQLCipher library.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbfeeder/tests/service_harness.h"

namespace {

using std::chrono::milliseconds;

// Runs each test against a freshly started program, since gtest builds a new fixture for every
// test.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { run_.Start(); }
  // Sends one request and returns the next output line, line end included. It fits requests that
  // get exactly one reply while no import line is due; otherwise the line read may belong to
  // something else.
  std::string Ask(const std::string& request) {
    run_.service().Write(request);
    return run_.service().ReadLine();
  }
  DbfeederRun run_;
};

TEST_F(CommandsTest, RequestsWithoutAnActionAreAnsweredInOrder) {
  // Input without an object still gets one reply, with an empty mid.
  EXPECT_EQ(Ask("\r\n"), "{\"status\":\"success\",\"mid\":\"\"}\r\n");
  // Both objects go out in one write. The unknown action "other" leaves the request without an
  // action, so it is answered like the first one.
  run_.service().Write("{\"mid\":\"a\"}\r\n{\"action\":\"other\",\"mid\":\"b\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"a\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"b\"}\r\n");
}

// The parameter checks run in the order folder, errorFolder, database, mid, and each failure
// overwrites the one before, so the last missing parameter is reported. The second case lacks both
// folder and database and names the database. The cases share one service, but each initialize
// first empties the stored folders: the fourth reports errorFolder although the third had just set
// it.
TEST_F(CommandsTest, InitializeChecksItsParameters) {
  const std::string f = "\"folder\":\"" + run_.InFolder() + "\",";
  const std::string e = "\"errorFolder\":\"" + run_.ErrorFolder() + "\",";
  const std::string d = "\"database\":\"" + run_.database() + "\",";
  const std::string init = "{\"action\":\"initialize\",";
  struct Case {
    std::string request;
    std::string reply;
  } cases[] = {
      {"{\"mid\":\"7\",\"action\":\"initialize\"," + f + e + d + "\"key\":\"k\"}\r\n",
       "{\"status\": \"Error: 0x000CD No parameter 'mid'\",\"mid\":\"\"}\r\n"},
      {init + e + "\"mid\":\"2\"}\r\n",
       "{\"status\": \"Error: 0x000CB No parameter 'dataBase'\",\"mid\":\"2\"}\r\n"},
      {init + e + d + "\"mid\":\"3\"}\r\n",
       "{\"status\": \"Error: 0x000C9 No parameter 'folder'\",\"mid\":\"3\"}\r\n"},
      {init + f + d + "\"mid\":\"4\"}\r\n",
       "{\"status\": \"Error: 0x000CA No parameter 'errorFolder'\",\"mid\":\"4\"}\r\n"},
      {init + e + d + "\"key\":\"k\"}\r\n",
       "{\"status\": \"Error: 0x000CD No parameter 'mid'\",\"mid\":\"\"}\r\n"},
      {init + f + "\"mid\":\"6\"\r\n",
       "{\"status\": \"Error: 0x000C8 Bad JSON format\",\"mid\":\"6\"}\r\n"},
      {init + "\"mid\":\"7\",\"key\":\"" + std::string(256, 'k') + "\"}\r\n",
       "{\"status\": \"Error: 0x000C8 Bad JSON format\",\"mid\":\"7\"}\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.request), c.reply) << c.request;
  // Bad JSON is refused before the action runs, and missing parameters before the database is
  // opened, so no case may leave a file.
  EXPECT_FALSE(std::filesystem::exists(run_.database()));
}

TEST_F(CommandsTest, InitializeCreatesAKeyedDatabaseThatTheToolOpensWithTheKey) {
  EXPECT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  // Checked before the tool touches the path, so it is the service that created the file.
  EXPECT_TRUE(std::filesystem::exists(run_.database()));
  // The table must exist before the next two reads; without it they would fail for want of a table
  // and prove nothing about the key.
  EXPECT_EQ(run_.Sql("CREATE TABLE items(id INTEGER, name TEXT); SELECT count(*) FROM items;"),
            "0\n");
  EXPECT_NE(Sqlcipher(run_.database(), "", "SELECT count(*) FROM items;"), "0\n");
  EXPECT_NE(Sqlcipher(run_.database(), "other", "SELECT count(*) FROM items;"), "0\n");
}

TEST_F(CommandsTest, AWrongKeyIsAnsweredWithSqlitesMessageAndFilesFailWithIt) {
  // The database must already exist under the right key; a new one would simply be created with
  // whatever key came first.
  ASSERT_EQ(run_.Sql("CREATE TABLE items(id INTEGER, name TEXT);"), "");
  run_.service().Write(run_.InitializeRequest("wrong-key-text", "8"));
  // 0x1A is 26, SQLite's code for a file that is not a database. The wrong key shows up when the
  // probe reads the file, and the reply carries the probe's own message instead of the table text.
  EXPECT_EQ(
      run_.service().ReadLine(),
      "{\"status\": \"Error: 0x0001A file is encrypted or is not a database\",\"mid\":\"8\"}\r\n");
  // The connection is held all the same: a table file fails with the same error.
  run_.Drop("items.txt", "items\tid\t\t\nid\tname\n1\ta\n");
  EXPECT_EQ(run_.NextLine(),
            UpdateLineFor("items", 0, 0, "items.txt",
                          "Error: 0x0001A file is encrypted or is not a database"));
  EXPECT_EQ(run_.ErrorFolderNames().size(), 1u);
  run_.service().Write("{\"action\":\"shutdown\",\"mid\":\"9\"}\r\n");
  // Reading until quiet shows that the shutdown reply is the only line left. The exit that follows
  // also proves the connection was held, as shutdown stops the loop only then.
  std::string rest = run_.service().ReadUntilQuiet(milliseconds(300));
  EXPECT_EQ(rest, "{\"status\":\"success\",\"mid\":\"9\"}\r\n");
  EXPECT_EQ(run_.service().WaitExit(), 0);
}

TEST_F(CommandsTest, AFailedOpenIsAnsweredWithSqlitesCodeAndTableText) {
  // The folder "none" does not exist, so SQLite cannot create the file and returns 14, 0x0E. This
  // fails at the open, before the probe, so the text comes from the error table.
  run_.service().Write("{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() +
                       "\",\"errorFolder\":\"" + run_.ErrorFolder() + "\",\"database\":\"" +
                       run_.InFolder() + "/none/pos.db\",\"key\":\"k\",\"mid\":\"5\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(),
            "{\"status\": \"Error: 0x0000E Unable to open the database file\",\"mid\":\"5\"}\r\n");
}

// The handle of a failed open is held (a shutdown still ends the service), but no table
// file is taken with it: each waits in its folder for the initialize that opens the database.
TEST_F(CommandsTest, AFailedOpenLeavesTableFilesWhereTheyAre) {
  ASSERT_EQ(run_.Sql("CREATE TABLE items(id INTEGER, name TEXT);"), "");
  // The first line has four tab-separated fields, the last two empty; the column names follow,
  // then the rows. The single row 1, a reads back as "1|a" at the end of the test.
  run_.Drop("items.txt", "items\tid\t\t\nid\tname\n1\ta\n");
  EXPECT_EQ(Ask("{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() +
                "\",\"errorFolder\":\"" + run_.ErrorFolder() + "\",\"database\":\"" +
                run_.InFolder() + "/none/pos.db\",\"key\":\"k\",\"mid\":\"5\"}\r\n"),
            "{\"status\": \"Error: 0x0000E Unable to open the database file\",\"mid\":\"5\"}\r\n");
  // Silence proves something only if this wait is longer than the import thread's pause between
  // two looks at the folder.
  EXPECT_EQ(run_.service().ReadUntilQuiet(milliseconds(2500)), "");
  EXPECT_EQ(ReadFileOrEmpty(run_.InFile("items.txt")), "items\tid\t\t\nid\tname\n1\ta\n");
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
  // The same file, still in place, is imported once an initialize succeeds; nothing has to drop it
  // again.
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", 1, 0, "items.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT * FROM items;"), "1|a\n");
}

TEST_F(CommandsTest, AnEmptyKeyOpensAPlainDatabase) {
  ASSERT_EQ(Sqlcipher(run_.database(), "", "CREATE TABLE items(id INTEGER, name TEXT);"), "");
  // There is no "key" pair, so the key passed on is the empty string, and the database made by the
  // tool without a key must still open.
  run_.service().Write("{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() +
                       "\",\"errorFolder\":\"" + run_.ErrorFolder() + "\",\"database\":\"" +
                       run_.database() + "\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  run_.Drop("items.txt", "items\tid\t\t\nid\tname\n1\ta\n");
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", 1, 0, "items.txt", ""));
  EXPECT_EQ(Sqlcipher(run_.database(), "", "SELECT * FROM items;"), "1|a\n");
}

// Without an open connection shutdown leaves the stop flag unset. The second request shows that
// the loop still reads, and -1 is what WaitExit gives for a program that has not ended.
TEST_F(CommandsTest, ShutdownWithoutADatabaseKeepsTheServiceRunning) {
  EXPECT_EQ(Ask("{\"action\":\"shutdown\",\"mid\":\"1\"}\r\n"),
            "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(Ask("{\"mid\":\"2\"}\r\n"), "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
  EXPECT_EQ(run_.service().WaitExit(milliseconds(100)), -1);
}

TEST_F(CommandsTest, ShutdownAnswersTheRestOfTheChunkThenExits) {
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  // Both objects must go in one write: the stop flag is looked at only after the whole chunk is
  // answered, and a second write could reach a program that has already left.
  run_.service().Write("{\"action\":\"shutdown\",\"mid\":\"2\"}\r\n{\"mid\":\"3\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"3\"}\r\n");
  EXPECT_EQ(run_.service().WaitExit(), 0);
}

TEST_F(CommandsTest, ClosedInputEndsTheServiceWithCodeZero) {
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  run_.service().CloseInput();
  EXPECT_EQ(run_.service().WaitExit(), 0);
}

// Folder values are stored for every request that is not refused, with or without an action, and
// the open connection stays as it is.
TEST_F(CommandsTest, AFolderWithoutAnActionChangesTheScannedFolder) {
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  ASSERT_EQ(run_.Sql("CREATE TABLE items(id INTEGER, name TEXT);"), "");
  const std::string other = run_.InFolder() + "/other";
  std::filesystem::create_directory(other);
  EXPECT_EQ(Ask("{\"folder\":\"" + other + "\",\"mid\":\"2\"}\r\n"),
            "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
  WriteFileOrDie(other + "/items.txt", "items\tid\t\t\nid\tname\n1\ta\n");
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", 1, 0, "items.txt", ""));
  // An imported file is removed from the folder it was found in.
  EXPECT_FALSE(std::filesystem::exists(other + "/items.txt"));
}

// A request refused as bad JSON changes nothing: the import keeps the folders of the last
// initialize, and a folder named by the refused request is never scanned.
TEST_F(CommandsTest, ARefusedRequestSwitchesNoFolder) {
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  TempDir other;
  const std::string folders =
      "\"folder\":\"" + other.path() + "\",\"errorFolder\":\"" + other.path() + "\",";
  // Bait: if a refused request switched the folder, the import would find this file and report it.
  WriteFileOrDie(other.File("other.txt"), "x\n");
  const struct {
    std::string request;
    std::string mid;
  } refused[] = {
      // Objects that never close.
      {"{" + folders + "\"mid\":\"2\"\r\n", "2"},
      {"{\"action\":\"initialize\",\"mid\":\"3\"\r\n", "3"},
      // A value longer than its buffer.
      {"{\"mid\":\"4\"," + folders + "\"key\":\"" + std::string(256, 'k') + "\"}\r\n", "4"},
  };
  // Files stay in the error folder from round to round, so the expected count goes 1, 2, 3.
  std::size_t moved = 0;
  for (const auto& r : refused) {
    EXPECT_EQ(Ask(r.request),
              "{\"status\": \"Error: 0x000C8 Bad JSON format\",\"mid\":\"" + r.mid + "\"}\r\n");
    const std::string name = "bad" + r.mid + ".txt";
    // A file that cannot be imported tests both folders at once: its error line shows that the old
    // table folder is still scanned, and the count below that it was moved to the old error
    // folder.
    run_.Drop(name, "x\n");
    EXPECT_EQ(
        run_.service().ReadLine(std::chrono::seconds(10)),
        UpdateLineFor("", 0, 0, name, "Error: 0x000CF The first line does not contain 4 fields"))
        << r.request;
    EXPECT_EQ(run_.ErrorFolderNames().size(), ++moved) << r.request;
  }
  EXPECT_EQ(ReadFileOrEmpty(other.File("other.txt")), "x\n");
}

TEST_F(CommandsTest, AFailedSecondInitializeLeavesNoConnection) {
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  // Initialize closes the held connection before it checks the parameters, so even this refusal
  // ends the import. The error folder is missing too, but the database is checked later and wins.
  EXPECT_EQ(
      Ask("{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() + "\",\"mid\":\"2\"}\r\n"),
      "{\"status\": \"Error: 0x000CB No parameter 'dataBase'\",\"mid\":\"2\"}\r\n");
  run_.Drop("items.txt", "items\tid\t\t\nid\tname\n1\ta\n");
  // No items table was made, yet a held connection would still bring an error line for the file,
  // so silence means that it was not taken.
  EXPECT_EQ(run_.service().ReadUntilQuiet(milliseconds(2500)), "");
  EXPECT_TRUE(std::filesystem::exists(run_.InFile("items.txt")));
}

TEST_F(CommandsTest, AMissingTableFolderIsLookedAtAgainQuietly) {
  // Initialize only checks that the folder value is not empty, not that the folder exists, so it
  // succeeds.
  ASSERT_EQ(Ask("{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() +
                "/none\",\"errorFolder\":\"" + run_.ErrorFolder() + "\",\"database\":\"" +
                run_.database() + "\",\"mid\":\"1\"}\r\n"),
            "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(run_.service().ReadUntilQuiet(milliseconds(2500)), "");
}

}  // namespace
