#include "labelsvc/dymo_library.h"

#include <gtest/gtest.h>

#include "tests/test_paths.h"

namespace {

// One process, one library: a failed load first, then the real one (never unloaded).
TEST(DymoLibraryTest, MissingLibraryIs214ThenTheBuiltOneBindsAllNames) {
  DymoSdk sdk;
  TempDir dir;
  EXPECT_EQ(BindDymoLibrary(dir.File(kDymoLibraryFile), &sdk), kDymoLibraryMissing);

  ASSERT_EQ(BindDymoLibrary(BinPath(kDymoLibraryFile), &sdk), kSuccess);
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    EXPECT_NE(sdk.addresses[i], nullptr) << kDymoEntryPointNames[i];
  }
  EXPECT_EQ(sdk.SetShadow(0), kLabelsOk);
  EXPECT_EQ(reinterpret_cast<int (*)()>(sdk.addresses[0])(), kLabelsNotSupported);  // ReadLabelFile
}

TEST(DymoLibraryTest, ModuleDirPathIsTheExecutablesFolder) {
  const std::string dir = ModuleDirPath("");
  EXPECT_EQ(ModuleDirPath("/Labels.def"), dir + "/Labels.def");
  EXPECT_EQ(ReadFileOrEmpty(ModuleDirPath("/dymo_tests")).empty(), false);
}

}  // namespace
