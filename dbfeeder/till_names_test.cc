// The till's names (tests/till_names.h) as table files, folders and databases, through the
// real program: each is imported as the file of that name, and every line is UTF-8.
#include "tests/till_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "dbfeeder/tests/service_harness.h"
#include "foundation/json_text.h"
#include "tests/windows_target.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kItems = "CREATE TABLE items(id INTEGER, name TEXT);";

std::string ItemsFile(std::size_t id) {
  return "items\tid\t\t\nid\tname\n" + std::to_string(id) + "\tx\n";
}

class TillNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.Start();
    ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
    ASSERT_EQ(run_.Sql(kItems), "");
  }
  // Places each name in `folder` and reads one line per file, in whatever order the
  // folder lists them.
  std::set<std::string> ImportAll(const std::string& folder, const std::vector<std::string>& names,
                                  const std::string& content) {
    for (const std::string& name : names) {
      WriteFileOrDie(folder + "/~" + name, content);
      fs::rename(folder + "/~" + name, folder + "/" + name);
    }
    std::set<std::string> lines;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string line = run_.NextLine();
      EXPECT_TRUE(IsValidUtf8(line)) << line;
      lines.insert(line);
    }
    return lines;
  }
  DbfeederRun run_;
};

TEST_F(TillNamesTest, EveryNameIsImportedAsTheFileOfThatName) {
  const auto& names = TillFileNames();
  std::set<std::string> expected;
  for (const std::string& name : names) expected.insert(UpdateLineFor("items", 1, 0, name, ""));
  EXPECT_EQ(ImportAll(run_.InFolder(), names, ItemsFile(1)), expected);
  EXPECT_TRUE(fs::is_empty(run_.InFolder()));
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
  EXPECT_EQ(run_.Sql("SELECT count(*) FROM items;"), "1\n");

  // Failed files keep their names in the error folder, behind the time stamp.
  const std::vector<std::string> failing = {"CON", "x.", "nul.txt", names.back()};
  std::set<std::string> failed;
  for (const std::string& name : failing) {
    failed.insert(
        UpdateLineFor("", 0, 0, name, "Error: 0x000CF The first line does not contain 4 fields"));
  }
  EXPECT_EQ(ImportAll(run_.InFolder(), failing, "bad\n"), failed);
  std::set<std::string> suffixes;
  for (const std::string& name : run_.ErrorFolderNames()) suffixes.insert(name.substr(16));
  EXPECT_EQ(suffixes, (std::set<std::string>{"CON", "x.", "nul.txt", names.back().substr(0, 239)}));
  EXPECT_TRUE(fs::is_empty(run_.InFolder()));
  EXPECT_EQ(ReadFileOrEmpty(run_.ErrorFolder() + "/" + run_.ErrorFolderNames()[0]), "bad\n");
}

// A folder whose files' paths exceed MAX_PATH, given plainly and in `\\?\` form (names then
// joined with "\").
TEST_F(TillNamesTest, LongAndVerbatimFoldersAreScanned) {
  const std::string folder = MakeLongFolder(run_.InFolder());
  const std::vector<std::string> names = {"COM1", "x.", TillFileNames().back()};
  for (const std::string& given : {folder, VerbatimFormOf(folder)}) {
    run_.service().Write("{\"folder\":\"" + given + "\",\"mid\":\"2\"}\r\n");
    ASSERT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
    std::set<std::string> expected;
    for (const std::string& name : names) expected.insert(UpdateLineFor("items", 1, 0, name, ""));
    EXPECT_EQ(ImportAll(folder, names, ItemsFile(2)), expected) << given;
    EXPECT_TRUE(fs::is_empty(folder)) << given;
  }
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
  EXPECT_EQ(run_.Sql("SELECT count(*) FROM items;"), "1\n");
}

// A database named as a device is the file of that name; a device itself is refused before
// it is opened, and no connection is held then: table files wait.
TEST_F(TillNamesTest, ADatabaseIsAFileOnADiskOrRefused) {
  TempDir dir;
  const std::string request = "{\"action\":\"initialize\",\"folder\":\"" + run_.InFolder() +
                              "\",\"errorFolder\":\"" + run_.ErrorFolder() + "\",\"database\":\"";
  run_.service().Write(request + dir.File("COM1") + "\",\"mid\":\"2\"}\r\n");
  EXPECT_EQ(run_.service().ReadLine(), "{\"status\":\"success\",\"mid\":\"2\"}\r\n");
  ASSERT_EQ(Sqlcipher(dir.File("COM1"), "", kItems), "");
  run_.Drop("a.txt", ItemsFile(3));
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", 1, 0, "a.txt", ""));
  EXPECT_EQ(Sqlcipher(dir.File("COM1"), "", "SELECT id FROM items;"), "3\n");

  const std::string refused =
      ByPlatform("Error: 0x10016 Invalid argument", "Error: 0x10057 Invalid parameter.");
  for (const std::string& device :
       {ByPlatform("/dev/null", "\\\\.\\NUL"), ByPlatform("/dev/tty", "\\\\.\\COM1")}) {
    run_.service().Write(request + device + "\",\"mid\":\"3\"}\r\n");
    EXPECT_EQ(run_.service().ReadLine(), "{\"status\": \"" + refused + "\",\"mid\":\"3\"}\r\n")
        << device;
  }
  run_.Drop("b.txt", ItemsFile(4));
  EXPECT_EQ(run_.service().ReadUntilQuiet(std::chrono::milliseconds(2500)), "");
  EXPECT_TRUE(fs::exists(run_.InFile("b.txt")));
}

}  // namespace
