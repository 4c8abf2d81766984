// Table file import through the real program; the rows are read back with the sqlcipher
// tool as an independent client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

#include "dbfeeder/tests/service_harness.h"
#include "tests/windows_target.h"

namespace {

namespace fs = std::filesystem;

class ImportTest : public ::testing::Test {
 protected:
  // The watcher scans the folder only while a connection is opened, so a file dropped before a
  // successful Initialize would get no update line. A failed assertion here makes GoogleTest skip
  // the test body.
  void SetUp() override {
    run_.Start();
    ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  }
  // Drops one file and returns its update line.
  std::string Apply(const std::string& name, const std::string& content) {
    // ImportFile takes the file out of the folder before it writes the line, so once this returns
    // the folder and the table can be checked without waiting.
    run_.Drop(name, content);
    return run_.NextLine();
  }
  DbfeederRun run_;
};

// id has no PRIMARY KEY or UNIQUE constraint: SQLite would accept a second row with the same id,
// so a known row inserted again shows up in the SELECTs.
constexpr const char* kItems = "CREATE TABLE items(id INTEGER, name TEXT, note TEXT);";
// The first line holds four tab-separated fields: table, id column, group column and origin
// column, the last two left empty here. The second names the columns of the rows that follow.
constexpr const char* kItemsFile = "items\tid\t\t\nid\tname\tnote\n";

TEST_F(ImportTest, NewRowsAreInsertedKnownRowsUpdated) {
  ASSERT_EQ(run_.Sql(kItems), "");
  EXPECT_EQ(Apply("a.txt", std::string(kItemsFile) + "1\tone\tx\n2\ttwo\ty\n"),
            UpdateLineFor("items", 2, 0, "a.txt", ""));
  EXPECT_FALSE(fs::exists(run_.InFile("a.txt")));
  // rowCount is 2 for two updates just as for two inserts, so only the SELECT below shows that the
  // rows were changed and not doubled.
  EXPECT_EQ(Apply("a.txt", std::string(kItemsFile) + "1\tONE\tx\n2\tTWO\ty\n"),
            UpdateLineFor("items", 2, 0, "a.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT * FROM items ORDER BY id;"), "1|ONE|x\n2|TWO|y\n");
  // At or below the mark but absent: the update finds nothing, so it is inserted, once.
  ASSERT_EQ(run_.Sql("DELETE FROM items WHERE id = 1;"), "");
  EXPECT_EQ(Apply("b.txt", std::string(kItemsFile) + "1\tback\tz\n"),
            UpdateLineFor("items", 1, 0, "b.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT * FROM items ORDER BY id;"), "1|back|z\n2|TWO|y\n");
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
}

TEST_F(ImportTest, LineEndsBlankLinesAndTrailingTabsGiveTheSameRows) {
  ASSERT_EQ(run_.Sql(kItems), "");
  int n = 0;
  // Line ends are LF, CRLF and lone CR in turn, with blank lines in the last two. The second and
  // third file meet ids 1 and 2 again, so the table still holds two rows.
  for (std::string text : {"items\tid\t\t\nid\tname\tnote\n1\ta\t\n2\tb\tc\n",
                           "items\tid\t\t\r\n\r\nid\tname\tnote\r\n1\ta\t\r\n\r\n\r\n2\tb\tc",
                           "\n\nitems\tid\t\t\rid\tname\tnote\r\r1\ta\t\r2\tb\tc\r"}) {
    const std::string name = "f" + std::to_string(++n) + ".txt";
    EXPECT_EQ(Apply(name, text), UpdateLineFor("items", 2, 0, name, ""));
    // quote() prints an empty string as '' and a missing value as NULL; plain output would show
    // both as nothing. Row 1 ends in a tab, so its note is the empty string.
    EXPECT_EQ(run_.Sql("SELECT id, name, quote(note) FROM items ORDER BY id;"),
              "1|a|''\n2|b|'c'\n");
  }
}

// Many Windows tools start a UTF-8 file with a byte-order mark; the table name follows it.
TEST_F(ImportTest, AByteOrderMarkBeforeTheHeaderIsSkipped) {
  ASSERT_EQ(run_.Sql(kItems), "");
  // The literal is split before the e because a hex escape takes in every hex digit after it:
  // \x9Fe would be read as one escape too large for a char.
  EXPECT_EQ(Apply("bom.txt",
                  "\xEF\xBB\xBF" + std::string(kItemsFile) + "1\tgr\xC3\xBC\xC3\x9F" + "e\t\n"),
            UpdateLineFor("items", 1, 0, "bom.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT id, hex(name) FROM items;"), "1|6772C3BCC39F65\n");
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
}

TEST_F(ImportTest, HostileValuesAndNamesAreStoredExactlyAndTouchNoOtherRow) {
  // Row 100 is the bystander: a DROP, a DELETE or an OR that got out of a value and ran would
  // remove or change it.
  ASSERT_EQ(run_.Sql("CREATE TABLE \"we\"\"ird\"(id INTEGER, \"na;me\" TEXT);"
                     "INSERT INTO \"we\"\"ird\" VALUES (100, 'keep');"),
            "");
  const std::vector<std::string> values = {
      "O'Brien",
      "say \"hi\"",
      "back\\slash\\",
      "a;b;",
      "x'); DROP TABLE \"we\"\"ird\"; --",
      "' OR '1'='1",
      "\"; DELETE FROM \"we\"\"ird\"; --",
      "SELECT * FROM sqlite_master",
  };
  // One name in three spellings: we"ird raw in the file, "we""ird" quoted for SQL, and we\"ird
  // escaped in the JSON update line.
  std::string file = "we\"ird\tid\t\t\nid\tna;me\n";
  std::string expected;
  for (std::size_t i = 0; i < values.size(); ++i) {
    file += std::to_string(i + 1) + "\t" + values[i] + "\n";
    std::string hex;
    for (unsigned char c : values[i]) {
      char b[3];
      std::snprintf(b, sizeof b, "%02X", c);
      hex += b;
    }
    expected += std::to_string(i + 1) + "|" + hex + "\n";
  }
  expected += "100|6B656570\n";  // "keep"
  const int count = static_cast<int>(values.size());
  EXPECT_EQ(Apply("h.txt", file), UpdateLineFor("we\\\"ird", count, 0, "h.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT id, hex(\"na;me\") FROM \"we\"\"ird\" ORDER BY id;"), expected);
  // Again: every row is now updated by its id, with the same result.
  EXPECT_EQ(Apply("h.txt", file), UpdateLineFor("we\\\"ird", count, 0, "h.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT id, hex(\"na;me\") FROM \"we\"\"ird\" ORDER BY id;"), expected);
}

TEST_F(ImportTest, AGroupInTheFileReplacesTheGroupInTheTable) {
  ASSERT_EQ(run_.Sql("CREATE TABLE docs(id INTEGER, doc TEXT, origin TEXT, v TEXT);"
                     "INSERT INTO docs VALUES (1,'A','server','a1'),(2,'A','server','a2'),"
                     "(3,'A','server','a3'),(4,'B','server','b4'),(10,'C','local','c10');"),
            "");
  const std::string header = "docs\tid\tdoc\torigin\nid\tdoc\torigin\tv\n";
  // Group A holds ids 1 to 3 and the file brings only 1 and 2, so row 3 goes. Groups B and C are
  // not in the file and stay.
  EXPECT_EQ(Apply("g.txt", header + "1\tA\tserver\tA1\n2\tA\tserver\tA2\n"),
            UpdateLineFor("docs", 2, 0, "g.txt", ""));
  EXPECT_EQ(run_.Sql("SELECT id, doc, v FROM docs ORDER BY id, v;"),
            "1|A|A1\n2|A|A2\n4|B|b4\n10|C|c10\n");
  // Row 10 is not the server's, so the mark stays 4 and a file row 10 is inserted.
  EXPECT_EQ(Apply("g.txt", header + "10\tC\tserver\tC10\n3\tB\tserver\tB3\n"),
            UpdateLineFor("docs", 2, 0, "g.txt", ""));
  // B's old row 4 gives way to row 3, while the local c10 outlives the replacement of group C. v
  // breaks the tie between the two rows 10: C (0x43) sorts before c (0x63).
  EXPECT_EQ(run_.Sql("SELECT id, doc, v FROM docs ORDER BY id, v;"),
            "1|A|A1\n2|A|A2\n3|B|B3\n10|C|C10\n10|C|c10\n");
}

TEST_F(ImportTest, AFailingFileIsRolledBackWholeAndMovedAside) {
  ASSERT_EQ(
      run_.Sql("CREATE TABLE docs(id INTEGER, doc TEXT, origin TEXT, v TEXT CHECK (v <> 'bad'));"
               "INSERT INTO docs VALUES (1,'A','server','a1'),(2,'A','server','a2'),"
               "(3,'A','server','a3');"),
      "");
  const std::string before = run_.Sql("SELECT * FROM docs ORDER BY id;");
  const std::string header = "docs\tid\tdoc\torigin\nid\tdoc\torigin\tv\n";
  // Found by the checking pass, after the group's deletions: they are undone.
  EXPECT_EQ(Apply("count.txt", header + "1\tA\tserver\tx\n2\tA\tserver\tx\n3\tA\tserver\tx\n"
                                        "4\tA\tserver\tx\textra\n"),
            UpdateLineFor("docs", 0, 4, "count.txt",
                          "Error: 0x000D1 The number of data in the row is not equal to the "
                          "number of fields"));
  // Found by the applying pass at its third row, after two rows were written.
  EXPECT_EQ(
      Apply("check.txt", header + "1\tA\tserver\tx\n5\tA\tserver\ty\n6\tA\tserver\tbad\n"),
      UpdateLineFor("docs", 0, 3, "check.txt", "Error: 0x00013 CHECK constraint failed: docs"));
  // check.txt has only id 1 of the three old rows, so a deletion that was not undone would show as
  // missing rows 2 and 3, and a kept insert as row 5.
  EXPECT_EQ(run_.Sql("SELECT * FROM docs ORDER BY id;"), before);
  const auto names = run_.ErrorFolderNames();
  ASSERT_EQ(names.size(), 2u);
  const std::regex stamped("[0-9]{8}_[0-9]{6}_(check|count)\\.txt");
  for (const auto& name : names) EXPECT_TRUE(std::regex_match(name, stamped)) << name;
  EXPECT_EQ(ReadFileOrEmpty(run_.ErrorFolder() + "/" + names[1]).substr(0, 4), "docs");
  EXPECT_FALSE(fs::exists(run_.InFile("count.txt")));
}

TEST_F(ImportTest, BadHeadersAndColumnLinesFailWithAClearMessage) {
  ASSERT_EQ(run_.Sql(kItems), "");
  // id and c0 to c63 make 65 fields, one over the limit.
  std::string many_columns = "items\tid\t\t\nid";
  for (int i = 0; i < 64; ++i) many_columns += "\tc" + std::to_string(i);
  // table is the name the update line must give: empty when the first line itself is refused,
  // filled once that line was accepted. In the message a double quote comes out as a single one,
  // so no"pe reads no'pe.
  struct Case {
    std::string content;
    std::string table;
    std::string message;
  } cases[] = {
      {"items\tid\t\n", "", "Error: 0x000CF The first line does not contain 4 fields"},
      {"items\tid\t\t\t\nid\tname\n", "",
       "Error: 0x000CF The first line does not contain 4 fields"},
      {"items\t" + std::string(256, 'i') + "\t\t\n", "",
       "Error: 0x000D4 A field of the first line is longer than 255 characters"},
      {"nope\tid\t\t\nid\tname\n1\ta\n", "nope", "Error: 0x00001 no such table: nope"},
      {"no\"pe\tid\t\t\nid\tname\n", "no\\\"pe", "Error: 0x00001 no such table: no'pe"},
      {"items\tid\t\t\nname\tnote\n1\ta\n", "items",
       "Error: 0x000D5 The second line does not contain the id column"},
      {"items\tid\tname\tnote\nid\tnote\n1\ta\n", "items",
       "Error: 0x000D6 The second line does not contain the group column"},
      {"items\tid\t\t\nid\n1\n", "items",
       "Error: 0x000D7 The second line has no column besides the id column"},
      {many_columns + "\n", "items", "Error: 0x000D3 A line has more than 64 fields"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "bad" + std::to_string(++n) + ".txt";
    EXPECT_EQ(Apply(name, c.content), UpdateLineFor(c.table, 0, 0, name, c.message));
  }
  EXPECT_EQ(run_.ErrorFolderNames().size(), std::size(cases));
  EXPECT_EQ(run_.Sql("SELECT count(*) FROM items;"), "0\n");
}

TEST_F(ImportTest, EmptyAndHeaderOnlyFilesSucceedAndSkippedNamesStay) {
  ASSERT_EQ(run_.Sql(kItems), "");
  WriteFileOrDie(run_.InFile("~partial.txt"), "items\tid\t\t\nid\tname\tnote\n9\tz\tz\n");
  WriteFileOrDie(run_.InFile(".hidden.txt"), "items\tid\t\t\nid\tname\tnote\n9\tz\tz\n");
  fs::create_directory(run_.InFile("sub"));
  WriteFileOrDie(run_.InFile("sub/inner.txt"), "items\tid\t\t\nid\tname\tnote\n9\tz\tz\n");
  // An empty file has no line to name a table, yet it counts as a success with nothing to do; so
  // does one with only its first line.
  EXPECT_EQ(Apply("empty.txt", ""), UpdateLineFor("", 0, 0, "empty.txt", ""));
  EXPECT_EQ(Apply("header.txt", "items\tid\t\t\r\n"),
            UpdateLineFor("items", 0, 0, "header.txt", ""));
  EXPECT_FALSE(fs::exists(run_.InFile("empty.txt")));
  // 1500 ms of silence outlasts the watcher's 1000 ms pause, so at least one more scan passes over
  // the skipped names before they are checked.
  EXPECT_EQ(run_.service().ReadUntilQuiet(std::chrono::milliseconds(1500)), "");
  EXPECT_TRUE(fs::exists(run_.InFile("~partial.txt")));
  EXPECT_TRUE(fs::exists(run_.InFile(".hidden.txt")));
  EXPECT_TRUE(fs::exists(run_.InFile("sub/inner.txt")));
  EXPECT_EQ(run_.Sql("SELECT count(*) FROM items;"), "0\n");
}

// A producer that still writes a file: flock on Linux; for dbfeeder.exe under wine, a
// Windows program that holds the file open without sharing until it is let go.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    if (TestingWindowsPrograms()) {
      holder_ =
          ServiceProcess::Start(WindowsProgramPath("hold_file"), "", {{"POS_HELD_FILE", path}});
      // Waiting for the reply means the file is held when the constructor returns. A helper that
      // did not start gives an empty reply and so the same failure.
      const std::string reply = holder_ != nullptr ? holder_->ReadLine() : "";
      held_ = reply == "held\r\n";
      if (!held_) ADD_FAILURE() << "hold_file: " << reply;
    } else {
      fd_ = open(path.c_str(), O_RDONLY);
      held_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
    }
  }
  ~HeldFile() { LetGo(); }
  bool held() const { return held_; }
  // Runs again from the destructor after a test's own call, so fd_ is set to -1: closing the old
  // number twice could close a descriptor opened since. Closing it also drops the flock.
  void LetGo() {
    holder_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // The sharing violation as dbfeeder reports it (under wine with wine's message text).
  static std::string ErrorText() {
    return TestingWindowsPrograms() ? "Error: 0x10020 Sharing violation."
                                    : "Error: 0x1000B Resource temporarily unavailable";
  }

 private:
  std::unique_ptr<ServiceProcess> holder_;
  int fd_ = -1;
  bool held_ = false;
};

TEST_F(ImportTest, AFileItsProducerHoldsIsReportedLeftAndTakenUpLater) {
  ASSERT_EQ(run_.Sql(kItems), "");
  // Taken while the scan skips its name, so the service does not read it first.
  WriteFileOrDie(run_.InFile("~held.txt"), std::string(kItemsFile) + "1\ta\tb\n");
  HeldFile producer(run_.InFile("~held.txt"));
  ASSERT_TRUE(producer.held());
  // flock belongs to the open file and not to its name, so the rename carries it along: held.txt
  // is locked from the moment the scan can see it.
  fs::rename(run_.InFile("~held.txt"), run_.InFile("held.txt"));
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("", 0, 0, "held.txt", HeldFile::ErrorText()));
  EXPECT_TRUE(fs::exists(run_.InFile("held.txt")));
  producer.LetGo();
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", 1, 0, "held.txt", ""));
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
}

// True once the process holds `path` open (it waits for the producer's lock then).
bool HoldsOpen(pid_t pid, const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    // The process may end or close a descriptor between the listing and the reading, hence the
    // error_code overloads; an unreadable link gives an empty path, which matches nothing.
    for (const auto& fd : fs::directory_iterator(fds, error)) {
      if (fs::read_symlink(fd.path(), error) == path) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The producer renames a newer file over the name while the service holds the older one:
// the older is applied (or fails) as it was read, and the newer stays for the next scan.
TEST_F(ImportTest, ANewerFileRenamedOverTheNameIsNeverRemovedUnread) {
  ASSERT_EQ(run_.Sql(kItems), "");
  const struct {
    std::string older;
    std::string older_line;
    std::string rows;
  } cases[] = {
      {std::string(kItemsFile) + "1\tolder\tx\n", UpdateLineFor("items", 1, 0, "a.txt", ""),
       "1|older\n2|newer\n"},
      {"x\n",
       UpdateLineFor("", 0, 0, "a.txt", "Error: 0x000CF The first line does not contain 4 fields"),
       "2|newer\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run_.Sql("DELETE FROM items;"), "");
    WriteFileOrDie(run_.InFile("a.txt"), c.older);
    int producer = open(run_.InFile("a.txt").c_str(), O_RDONLY);
    // While this lock is held the service can open the file but not get on to read it; that keeps
    // open the window in which the name is given to the newer file.
    ASSERT_EQ(flock(producer, LOCK_EX), 0);
    ASSERT_TRUE(HoldsOpen(run_.service().pid(), run_.InFile("a.txt")));
    run_.Drop("a.txt", std::string(kItemsFile) + "2\tnewer\ty\n");
    close(producer);
    EXPECT_EQ(run_.NextLine(), c.older_line) << c.older;
    EXPECT_EQ(run_.service().ReadLine(std::chrono::seconds(10)),
              UpdateLineFor("items", 1, 0, "a.txt", ""))
        << c.older;
    EXPECT_EQ(run_.Sql("SELECT id, name FROM items ORDER BY id;"), c.rows) << c.older;
    EXPECT_FALSE(fs::exists(run_.InFile("a.txt"))) << c.older;
    // The scan passes over names that start with a dot, so a file left under this one would not be
    // picked up as a table file.
    EXPECT_FALSE(fs::exists(run_.InFile(".dbfeeder-claimed"))) << c.older;
    // Even the failing older file is not moved aside: it lost its name to the rename, and moving
    // by name would take the newer file unread.
    EXPECT_TRUE(run_.ErrorFolderNames().empty()) << c.older;
  }
}

// A tmpfs of a given size mounted on a folder while the object lives. Mounting needs root;
// mounted() says whether it worked.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& folder, const std::string& size) : folder_(folder) {
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    error_ = errno;
  }
  ~SmallFileSystem() {
    // The object goes at the end of the test body, before the fixture's service, which may still
    // use the folder; MNT_DETACH unmounts it even when busy.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const char* error() const { return std::strerror(error_); }
  bool Resize(const std::string& size) {
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, ("size=" + size).c_str()) == 0;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

// The error folder lies on another file system, and that one is full: each failed copy
// leaves nothing there, the file stays and is tried again, and once there is room it
// arrives whole. The copy's temporary name is made afresh, never written through a link.
TEST_F(ImportTest, ACopyIntoAFullErrorFolderLeavesNothingThere) {
  // A rename cannot cross file systems, so the mount forces a copy. The content is about three
  // times 64 KiB, so that copy must break off.
  SmallFileSystem errors(run_.ErrorFolder(), "64k");
  if (!errors.mounted()) GTEST_SKIP() << "no small tmpfs for the error folder: " << errors.error();
  std::string content = "x\n";  // fails: the first line does not hold 4 fields
  while (content.size() < 200000) content += "a line to make the file larger than 64 KiB\n";
  TempDir elsewhere;
  // The link stands where the copy's temporary name goes. Writing through it would create the file
  // unborn outside the error folder, which the last check looks for.
  ASSERT_EQ(symlink(elsewhere.File("unborn").c_str(), (run_.ErrorFolder() + "/~big.txt").c_str()),
            0);
  const std::string line =
      UpdateLineFor("", 0, 0, "big.txt", "Error: 0x000CF The first line does not contain 4 fields");
  run_.Drop("big.txt", content);
  EXPECT_EQ(run_.NextLine(), line);
  EXPECT_EQ(run_.NextLine(), line);  // tried again on the next scan
  EXPECT_TRUE(run_.ErrorFolderNames().empty());
  EXPECT_EQ(ReadFileOrEmpty(run_.InFile("big.txt")), content);

  ASSERT_TRUE(errors.Resize("1m")) << std::strerror(errno);
  EXPECT_EQ(run_.NextLine(), line);
  const auto names = run_.ErrorFolderNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex("[0-9]{8}_[0-9]{6}_big\\.txt"))) << names[0];
  EXPECT_EQ(ReadFileOrEmpty(run_.ErrorFolder() + "/" + names[0]), content);
  EXPECT_FALSE(fs::exists(run_.InFile("big.txt")));
  EXPECT_FALSE(fs::exists(elsewhere.File("unborn")));
}

TEST_F(ImportTest, AnImportKilledMidFileLeavesNothingAndIsAppliedWholeAtTheNextStart) {
  ASSERT_EQ(run_.Sql(kItems), "");
  constexpr int kRows = 400000;
  std::string file = kItemsFile;
  for (int i = 1; i <= kRows; ++i)
    file += std::to_string(i) + "\tname of row " + std::to_string(i) + "\tnote\n";
  run_.Drop("big.txt", file);
  const std::string journal = run_.database() + "-journal";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // SQLite makes the rollback journal when a transaction first writes and removes it at the
  // commit, so its presence means the import is under way but not committed.
  while (!fs::exists(journal) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(fs::exists(journal));
  kill(run_.service().pid(), SIGKILL);
  run_.service().WaitExit();
  ASSERT_TRUE(fs::exists(run_.InFile("big.txt"))) << "the import ended before the kill";

  // This read is what undoes the import: the tool finds the leftover journal and rolls the
  // half-written pages back before it counts.
  EXPECT_EQ(run_.Sql("SELECT count(*) FROM items;"), "0\n");
  run_.Start();
  ASSERT_EQ(run_.Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  EXPECT_EQ(run_.NextLine(), UpdateLineFor("items", kRows, 0, "big.txt", ""));
  // Equal counts show that no row went in twice. max(name) compares text, so row 99999 beats row
  // 400000, because 9 sorts after 4.
  EXPECT_EQ(
      run_.Sql("SELECT count(*), count(DISTINCT id), max(name) FROM items WHERE note = 'note';"),
      std::to_string(kRows) + "|" + std::to_string(kRows) + "|name of row 99999\n");
  EXPECT_FALSE(fs::exists(run_.InFile("big.txt")));
}

}  // namespace
