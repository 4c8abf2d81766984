/*
 * Binds the label library from a folder without it and from the build output, and checks that
 * ModuleDirPath puts its suffix straight behind the executable's folder.
 */
#include "labelsvc/dymo_library.h"

#include <gtest/gtest.h>

#include "tests/test_paths.h"

namespace {

TEST(DymoLibraryTest, MissingLibraryIs214ThenTheBuiltOneBindsAllNames) {
  DymoSdk sdk;
  TempDir dir;
  DymoLibrary missing(dir.File(kDymoLibraryFile));
  EXPECT_EQ(missing.Bind(&sdk), kDymoLibraryMissing);

  DymoLibrary built(BinPath(kDymoLibraryFile));
  ASSERT_EQ(built.Bind(&sdk), kSuccess);
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    EXPECT_NE(sdk.addresses[i], nullptr) << kDymoEntryPointNames[i];
  }
  EXPECT_EQ(sdk.SetShadow(0), kLabelsOk);
  // Addresses follow the order of kDymoEntryPointNames, so index 0 depends on that table's first
  // name.
  EXPECT_EQ(reinterpret_cast<int (*)()>(sdk.addresses[0])(), kLabelsNotSupported);  // ReadLabelFile
}

TEST(DymoLibraryTest, ModuleDirPathIsTheExecutablesFolder) {
  const std::string dir = ModuleDirPath("");
  EXPECT_EQ(ModuleDirPath("/Labels.def"), dir + "/Labels.def");
  EXPECT_EQ(ReadFileOrEmpty(ModuleDirPath("/dymo_tests")).empty(), false);
}

}  // namespace
