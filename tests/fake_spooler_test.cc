// The fake spooler keeps the contract the CUPS backend keeps, so service tests can trust it.
#include "tests/fake_spooler.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/result_code_assert.h"

namespace {

TEST(FakeSpoolerTest, RecordsBracketAndBytes) {
  FakeSpooler spooler;
  spooler.AddPrinter({"Receipt", "Front", "EPSON", 800, 203});
  // The zero byte in the middle shows that data is kept by length: handling it as a C string would
  // stop after "a" and log one byte, not 3.
  EXPECT_RESULT_EQ(SendRawJob(spooler, "Receipt", "Doc", std::string("a\0b", 3)), kSuccess);
  EXPECT_EQ(spooler.printed("Receipt"), std::string("a\0b", 3));
  const std::vector<std::string> expected = {
      "OpenPrinter Receipt", "StartDoc Receipt Doc", "StartPage Receipt",   "Write Receipt 3",
      "EndPage Receipt",     "EndDoc Receipt",       "ClosePrinter Receipt"};
  EXPECT_EQ(spooler.calls(), expected);
  EXPECT_RESULT_EQ(SendRawJob(spooler, "Nope", "Doc", "x"), OsError(ENODEV));
}

TEST(FakeSpoolerTest, FailedCallEndsBracketAndOpenJobIsCancelled) {
  FakeSpooler spooler;
  spooler.AddPrinter({"Receipt", "", "", 0, 0});
  // The count starts after AddPrinter and lands on Write, when StartDoc has already opened a job.
  // Failing call 1 instead would leave no job for the checks below to look at.
  spooler.FailCall(4, OsError(EIO));  // Open, StartDoc, StartPage, Write
  EXPECT_RESULT_EQ(SendRawJob(spooler, "Receipt", "Doc", "x"), OsError(EIO));
  auto jobs = spooler.jobs("Receipt");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].cancelled);
  EXPECT_FALSE(jobs[0].finished);
  EXPECT_EQ(spooler.printed("Receipt"), "");
  // A failed write must still release the printer, so the close is the last call logged.
  EXPECT_EQ(spooler.calls().back(), "ClosePrinter Receipt");
}

}  // namespace
