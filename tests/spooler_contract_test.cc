// One table of spooler cases run on the fake and on the CUPS backend against the private
// print server, so that the fake the service tests trust cannot drift from the real one.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/error_text.h"
#include "foundation/spooler.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/fake_spooler.h"
#include "tests/result_code_assert.h"

namespace {

std::string ErrorText(ResultCode code) { return formatErrorText(code, ServiceErrorTable{}); }

// A spooler with printers the test can add and take away, and the jobs that reached them.
class SpoolerBackend {
 public:
  virtual ~SpoolerBackend() = default;
  virtual bool ok() const = 0;
  virtual Spooler& spooler() = 0;
  virtual bool AddPrinter(const std::string& name) = 0;
  virtual bool RemovePrinter(const std::string& name) = 0;
  /// The bytes of the next job that reached a printer, in the order they arrived.
  virtual std::string NextJob() = 0;
  /// True when every job that reached a printer has been taken by NextJob.
  virtual bool NoFurtherJob() = 0;
};

class FakeBackend final : public SpoolerBackend {
 public:
  bool ok() const override { return true; }
  Spooler& spooler() override { return spooler_; }
  bool AddPrinter(const std::string& name) override {
    spooler_.AddPrinter({name, "", "", 0, 0});
    return true;
  }
  bool RemovePrinter(const std::string& name) override {
    spooler_.RemovePrinter(name);
    return true;
  }
  // The fake keeps every ended job in a list, and taken_ is the index of the next one to hand out.
  // Asking for more than were ended fails the test at once instead of waiting, and returns "".
  std::string NextJob() override {
    std::vector<std::string> jobs = spooler_.ended_jobs();
    if (taken_ >= jobs.size()) {
      ADD_FAILURE() << "no further job was ended";
      return "";
    }
    return jobs[taken_++];
  }
  bool NoFurtherJob() override { return taken_ == spooler_.ended_jobs().size(); }

 private:
  FakeSpooler spooler_;
  std::size_t taken_ = 0;
};

// Raw queues that deliver to one fake network printer.
class CupsBackend final : public SpoolerBackend {
 public:
  bool ok() const override { return server_.ok(); }
  Spooler& spooler() override { return *spooler_; }
  bool AddPrinter(const std::string& name) override {
    QueueOptions options;
    // Every queue delivers to the same fake printer, so NextJob sees jobs in order of arrival,
    // whichever queue they were sent to.
    options.device_uri = printer_.uri();
    return server_.AddQueue(name, options);
  }
  bool RemovePrinter(const std::string& name) override { return server_.RemoveQueue(name); }
  std::string NextJob() override { return printer_.WaitJob(); }
  bool NoFurtherJob() override { return printer_.TakeJobs().empty(); }

 private:
  PrivateCupsServer server_;
  FakePrinter printer_;
  // Declared after the server so that it is created once the server exists and destroyed before
  // it.
  std::unique_ptr<Spooler> spooler_ = CreateCupsSpooler();
};

struct Backend {
  const char* name;
  std::function<std::unique_ptr<SpoolerBackend>()> make;
};
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class SpoolerContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The order matters: a queue can only be added to a server that came up. Every case then starts
  // with one printer, "Receipt", which the cases below rely on.
  void SetUp() override {
    ASSERT_TRUE(backend_->ok());
    ASSERT_TRUE(backend_->AddPrinter("Receipt"));
  }

  // Records a failed open without stopping the test, so callers still have to check the pointer.
  std::unique_ptr<Printer> Open(const std::string& name) {
    std::unique_ptr<Printer> printer;
    ResultCode rc = spooler().OpenPrinter(name, &printer);
    EXPECT_RESULT_EQ(rc, kSuccess);
    return printer;
  }
  Spooler& spooler() { return backend_->spooler(); }

  std::unique_ptr<SpoolerBackend> backend_ = GetParam().make();
};

std::string EveryByteValue() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST_P(SpoolerContractTest, UnknownPrinterIsNoSuchDevice) {
  std::unique_ptr<Printer> printer;
  // Beside a plain unknown name, these are the empty name and two with a slash, which would lead
  // to another resource if pasted as they are into a CUPS path such as /printers/name. "Receipt/x"
  // also starts with the name of a printer that exists, so matching by prefix would show up here.
  for (const char* name : {"NoSuchPrinter", "", "../admin", "Receipt/x"}) {
    SCOPED_TRACE(name);
    ResultCode rc = spooler().OpenPrinter(name, &printer);
    EXPECT_RESULT_EQ(rc, OsError(ENODEV));
    // ENODEV is 19, or 0x13, added to 0x10000.
    EXPECT_EQ(ErrorText(rc), "Error: 0x10013 No such device");
    EXPECT_FALSE(printer);
  }
  EXPECT_RESULT_EQ(SendRawJob(spooler(), "NoSuchPrinter", "Job", "x"), OsError(ENODEV));
}

TEST_P(SpoolerContractTest, PrintersAreListedByNameAndFoundWithoutRegardToCase) {
  // Added in an order that is not alphabetical: by time of creation the list would be Receipt,
  // Zeta, Alpha, so the expected result can come only from sorting.
  ASSERT_TRUE(backend_->AddPrinter("Zeta"));
  ASSERT_TRUE(backend_->AddPrinter("Alpha"));
  std::vector<PrinterInfo> printers;
  ASSERT_RESULT_EQ(spooler().ListPrinters(&printers), kSuccess);
  std::vector<std::string> names;
  for (const PrinterInfo& info : printers) names.push_back(info.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Receipt", "Zeta"}));

  // Every letter has the opposite case of "Receipt", and the job must still arrive there.
  EXPECT_RESULT_EQ(SendRawJob(spooler(), "rECEIPT", "Doc", "case"), kSuccess);
  EXPECT_EQ(backend_->NextJob(), "case");
}

TEST_P(SpoolerContractTest, EveryByteValueArrivesAndOneHandleCarriesSeveralJobs) {
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  // The first job holds all 256 byte values, so any filtering or text conversion on the way would
  // change it. The second goes through the same handle, which shows that EndDoc leaves it ready
  // for another StartDoc.
  const std::string jobs[] = {EveryByteValue(), "\x1b@second"};
  for (const std::string& job : jobs) {
    ASSERT_RESULT_EQ(printer->StartDoc("Doc"), kSuccess);
    ASSERT_RESULT_EQ(printer->StartPage(), kSuccess);
    const std::size_t half = job.size() / 2;
    EXPECT_RESULT_EQ(printer->Write(std::string_view(job).substr(0, half)), kSuccess);
    // An empty write between the halves must succeed, add nothing and not end the job. The halves
    // are 128 and 128 bytes for the first job, 4 and 4 for the second.
    EXPECT_RESULT_EQ(printer->Write(""), kSuccess);
    EXPECT_RESULT_EQ(printer->Write(std::string_view(job).substr(half)), kSuccess);
    EXPECT_RESULT_EQ(printer->EndPage(), kSuccess);
    EXPECT_RESULT_EQ(printer->EndDoc(), kSuccess);
    // Taken inside the loop, so each job must be delivered by its own EndDoc, before the next one
    // starts.
    EXPECT_EQ(backend_->NextJob(), job);
  }
}

TEST_P(SpoolerContractTest, BracketCallsOutOfOrderAreRefused) {
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  // Before any document.
  EXPECT_RESULT_EQ(printer->StartPage(), OsError(EINVAL));
  EXPECT_RESULT_EQ(printer->Write("x"), OsError(EINVAL));
  EXPECT_RESULT_EQ(printer->EndPage(), OsError(EINVAL));
  EXPECT_RESULT_EQ(printer->EndDoc(), OsError(EINVAL));
  // Inside one.
  ASSERT_RESULT_EQ(printer->StartDoc("Doc"), kSuccess);
  // The one refusal with EBUSY: the handle already has a document open. Calls whose bracket is
  // missing, or a page opened twice, give EINVAL.
  EXPECT_RESULT_EQ(printer->StartDoc("Again"), OsError(EBUSY));
  EXPECT_RESULT_EQ(printer->EndPage(), OsError(EINVAL));
  ASSERT_RESULT_EQ(printer->StartPage(), kSuccess);
  EXPECT_RESULT_EQ(printer->StartPage(), OsError(EINVAL));
  // Status reads still work while the document is open.
  std::uint32_t status = 0xFFFFFFFF;
  EXPECT_RESULT_EQ(printer->GetStatus(&status), kSuccess);
  EXPECT_RESULT_EQ(printer->Write("inside"), kSuccess);
  EXPECT_RESULT_EQ(printer->EndPage(), kSuccess);
  EXPECT_RESULT_EQ(printer->EndDoc(), kSuccess);  // pages are counted, not required
  // After it.
  EXPECT_RESULT_EQ(printer->Write("x"), OsError(EINVAL));
  EXPECT_RESULT_EQ(printer->EndDoc(), OsError(EINVAL));
  // Exactly "inside" shows that the refused calls left no trace: neither the "x" writes nor the
  // second StartDoc changed the open document.
  EXPECT_EQ(backend_->NextJob(), "inside");
}

// The inner scope destroys the printer with its document and page still open, which must discard
// the job. The whole job sent afterwards acts as a marker: had the half job been delivered,
// NextJob would return it first, or NoFurtherJob would find it left over.
TEST_P(SpoolerContractTest, PrinterClosedInsideAJobPrintsNothingOfIt) {
  {
    auto printer = Open("Receipt");
    ASSERT_TRUE(printer);
    ASSERT_RESULT_EQ(printer->StartDoc("Dropped"), kSuccess);
    ASSERT_RESULT_EQ(printer->StartPage(), kSuccess);
    ASSERT_RESULT_EQ(printer->Write("half a job"), kSuccess);
  }
  EXPECT_RESULT_EQ(SendRawJob(spooler(), "Receipt", "Next", "whole job"), kSuccess);
  EXPECT_EQ(backend_->NextJob(), "whole job");
  EXPECT_TRUE(backend_->NoFurtherJob());
}

TEST_P(SpoolerContractTest, IdlePrinterReportsNothingAndPrinterThatGoesAwayIsNoDevice) {
  auto printer = Open("Receipt");
  ASSERT_TRUE(printer);
  // Each variable starts at the opposite of the expected answer, so a call that returned kSuccess
  // without storing a result would be caught.
  std::uint32_t status = 1;
  bool online = false;
  bool delivering = true;
  EXPECT_RESULT_EQ(printer->GetStatus(&status), kSuccess);
  EXPECT_EQ(status, 0u);
  EXPECT_RESULT_EQ(printer->GetOnline(&online), kSuccess);
  EXPECT_TRUE(online);
  EXPECT_RESULT_EQ(printer->GetDelivering(&delivering), kSuccess);
  EXPECT_FALSE(delivering);

  // The handle stays open while its printer is removed. Calls through it must notice that and fail
  // with ENODEV, just as a new open does, instead of answering from what was known when it was
  // opened.
  ASSERT_TRUE(backend_->RemovePrinter("Receipt"));
  PrinterInfo info;
  EXPECT_RESULT_EQ(printer->GetInfo(&info), OsError(ENODEV));
  EXPECT_RESULT_EQ(printer->GetStatus(&status), OsError(ENODEV));
  EXPECT_RESULT_EQ(printer->StartDoc("Doc"), OsError(ENODEV));
  std::unique_ptr<Printer> again;
  EXPECT_RESULT_EQ(spooler().OpenPrinter("Receipt", &again), OsError(ENODEV));
}

// The fixture calls make for every test, so each case gets a spooler of its own, and the printers
// and jobs of one case cannot reach another.
INSTANTIATE_TEST_SUITE_P(
    Backends, SpoolerContractTest,
    ::testing::Values(Backend{"fake", [] { return std::make_unique<FakeBackend>(); }},
                      Backend{"cups", [] { return std::make_unique<CupsBackend>(); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
