// COM names through a ports folder, the fallback convention, and the present-port list.
#include "foundation/com_ports.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/pty_ports.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

// Runs a test body as if POS_PORTS_DIR were not set, and puts it back afterwards.
class ScopedNoPortsFolder {
 public:
  ScopedNoPortsFolder() {
    // The value is copied before unsetenv, since the pointer from getenv may not outlive the
    // change. had_ tells a variable that was set to empty from one that was not set, which saved_
    // alone cannot.
    if (const char* v = getenv(kPortsDirVariable)) saved_ = v, had_ = true;
    unsetenv(kPortsDirVariable);
  }
  ~ScopedNoPortsFolder() {
    if (had_) setenv(kPortsDirVariable, saved_.c_str(), 1);
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// COM5 resolves to its entry because ResolvePortName checks with lstat, which does not follow a
// link. COM4 has no entry, so it falls back to ttyS3, from 4 - 1. COM0 and COM03 come back
// unchanged because ComPortNumber refuses a leading zero.
TEST(ResolvePortNameTest, ThroughThePortsFolderElseTheConvention) {
  TempPortsFolder folder;
  folder.Map(3, "/dev/null");
  folder.Map(5, "/nonexistent/tty");  // a mapping still names its entry
  const std::string com3 = folder.path() + "/COM3";
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"COM3", com3},
      {"\\\\.\\COM3", com3},
      {"com3", com3},
      {"COM5", folder.path() + "/COM5"},
      {"COM4", "/dev/ttyS3"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM0", "COM0"},
      {"COM03", "COM03"},
      {"COM", "COM"},
      {"COM3x", "COM3x"},
      {"LPT1", "LPT1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePortName(c.name), c.expected) << c.name;
}

TEST(ResolvePortNameTest, WithoutAPortsFolderComNIsTtySNMinusOne) {
  ScopedNoPortsFolder none;
  EXPECT_EQ(ResolvePortName("COM1"), "/dev/ttyS0");
  EXPECT_EQ(ResolvePortName("\\\\.\\COM2"), "/dev/ttyS1");
}

TEST(ListPresentPortsTest, ExistingMappingsInComOrderWithFriendlyNames) {
  PtyDevice a;
  PtyDevice b;
  ASSERT_TRUE(a.ok() && b.ok());
  TempPortsFolder folder;
  // 10 is mapped before 2 so that only a numeric sort passes; as text, "COM10" would come before
  // "COM2".
  folder.Map(10, a.slave_path());
  folder.Map(2, b.slave_path());
  folder.Map(7, "/nonexistent/tty");  // not present
  WriteFileOrDie(folder.path() + "/README", "not a port");
  // COMx has the right letters but no digits, so ComPortNumber rejects it just as it does README.
  WriteFileOrDie(folder.path() + "/COMx", "not a port");

  std::vector<PresentPort> ports;
  ASSERT_RESULT_EQ(ListPresentPorts(&ports), kSuccess);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "COM2");
  EXPECT_EQ(ports[0].friendly_name, "Communications Port (COM2)");
  // ListPortsFolder stores the canonical target of a mapping, so the expected path is made
  // canonical too.
  EXPECT_EQ(ports[0].device, std::filesystem::canonical(b.slave_path()).string());
  EXPECT_EQ(ports[1].name, "COM10");
  EXPECT_EQ(ports[1].friendly_name, "Communications Port (COM10)");
  EXPECT_EQ(ports[1].device, std::filesystem::canonical(a.slave_path()).string());

  // The interface lists through the same function.
  std::vector<PresentPort> via_interface;
  // The temporary folder is still in scope here, so this call sees the same two live mappings.
  ASSERT_RESULT_EQ(CreateTermiosPorts()->ListPresent(&via_interface), kSuccess);
  EXPECT_EQ(via_interface.size(), 2u);
}

TEST(ListPresentPortsTest, EmptyPortsFolderListsNothing) {
  TempPortsFolder folder;
  // The stale entry shows that the output is replaced, not appended to, even when nothing is
  // found.
  std::vector<PresentPort> ports{PresentPort{"COM1", "old", "/dev/null"}};
  ASSERT_RESULT_EQ(ListPresentPorts(&ports), kSuccess);
  EXPECT_TRUE(ports.empty());
}

TEST(ListPresentPortsTest, WithoutAPortsFolderEveryEntryHoldsItsName) {
  ScopedNoPortsFolder none;
  std::vector<PresentPort> ports;
  ASSERT_RESULT_EQ(ListPresentPorts(&ports), kSuccess);
  // What this machine has varies; each entry must still read "<description> (<name>)".
  for (const PresentPort& p : ports) {
    EXPECT_TRUE(p.friendly_name.ends_with(" (" + p.name + ")")) << p.friendly_name;
    if (p.name.starts_with("COM")) {
      // Checks the round trip: ttyS4 is listed as COM5, and COM5 must resolve back to /dev/ttyS4.
      // USB ports are skipped because they are listed under their device path.
      EXPECT_EQ(ResolvePortName(p.name), p.device);
    }
  }
}

}  // namespace
