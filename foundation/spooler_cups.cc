// Placeholder until the CUPS backend lands.
#include <cerrno>

#include "foundation/spooler.h"

namespace {
// Both calls fail with OsError(ENOSYS) and ignore their output pointers: a list is not cleared and
// no printer is handed back.
class NoSpooler final : public Spooler {
 public:
  ResultCode ListPrinters(std::vector<PrinterInfo>*) override { return OsError(ENOSYS); }
  ResultCode OpenPrinter(std::string_view, std::unique_ptr<Printer>*) override {
    return OsError(ENOSYS);
  }
};
}  // namespace

std::unique_ptr<Spooler> CreateCupsSpooler() { return std::make_unique<NoSpooler>(); }
