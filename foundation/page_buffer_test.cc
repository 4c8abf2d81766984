#include "foundation/page_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool AllZero(const PageBuffer& buffer) {
  return std::all_of(buffer.data(), buffer.data() + buffer.size(),
                     [](unsigned char b) { return b == 0; });
}

TEST(PageBufferTest, PagesWrittenAreInUseAndClearBackToZero) {
  PageBuffer buffer(64 << 20);  // far more than the test touches
  ASSERT_NE(buffer.data(), nullptr);
  const std::size_t page = buffer.page_size();
  std::vector<bool> in_use = buffer.PagesInUse();
  ASSERT_EQ(in_use.size(), buffer.size() / page);
  EXPECT_EQ(std::count(in_use.begin(), in_use.end(), true), 0);

  // A byte on the last page and one in the middle: those pages are in use, and zeroing
  // brings every byte back to 0.
  buffer.data()[buffer.size() - 1] = 7;
  buffer.data()[buffer.size() / 2 + 3] = 9;
  in_use = buffer.PagesInUse();
  EXPECT_TRUE(in_use.back());
  EXPECT_TRUE(in_use[buffer.size() / 2 / page]);
  buffer.ZeroPagesInUse();
  EXPECT_EQ(buffer.data()[buffer.size() - 1], 0);
  EXPECT_EQ(buffer.data()[buffer.size() / 2 + 3], 0);

  buffer.data()[page * 7] = 3;
  buffer.data()[buffer.size() - 2] = 4;
  buffer.Clear();
  EXPECT_TRUE(AllZero(buffer));

  buffer.data()[page * 5] = 1;
  buffer.Release();
  in_use = buffer.PagesInUse();
  EXPECT_FALSE(in_use[5]);
  EXPECT_TRUE(AllZero(buffer));
}

}  // namespace
