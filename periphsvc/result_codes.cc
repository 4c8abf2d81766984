/*
 * Turns the service's numeric result codes into text: ErrorText passes the code and the one shared
 * table to formatErrorText.
 */
#include "periphsvc/result_codes.h"

namespace periphsvc {
namespace {

// Some codes are also constants in the header (9 is kBadJson, 106 is kBarcodeDataTooLong), so
// renumbering a row means changing both.
constexpr ErrorEntry kEntries[] = {
    {1, "Few input parameters"},
    {2, "Bad command"},
    {3, "This device has not been registered, or cannot use."},
    {4, "Fails to get the exclusive right for the device."},
    {5, "Now the device is disable to use."},
    {6, "Wrong number arguments for this command"},
    {7, "Cannot use a POS Printer."},
    {8, "Cannot open bitmap file."},
    {9, "Bad JSON format"},
    {10, "Unknown device"},
    {11, "Unknown device type"},
    {101, "OPOS_E_CLOSED"},
    {102, "OPOS_E_CLAIMED"},
    {103, "OPOS_E_NOTCLAIMED"},
    {104, "OPOS_E_NOSERVICE"},
    {105, "OPOS_E_DISABLED"},
    {106, "OPOS_E_ILLEGAL"},
    {107, "OPOS_E_NOHARDWARE"},
    {108, "OPOS_E_OFFLINE"},
    {109, "OPOS_E_NOEXIST"},
    {110, "OPOS_E_EXISTS"},
    {111, "OPOS_E_FAILURE"},
    {112, "OPOS_E_TIMEOUT"},
    {113, "OPOS_E_BUSY"},
    {114, "OPOS_E_EXTENDED"},
    {115, "OPOS_E_DEPRECATED"},
    {116, "OPOS is not installed or do not have any device drivers."},
};

}  // namespace

const ServiceErrorTable& ErrorTable() {
  // Built on the first call and kept until exit, so the returned reference stays valid for
  // callers.
  static const ServiceErrorTable table{kEntries, nullptr};
  return table;
}

std::string ErrorText(ResultCode code) { return formatErrorText(code, ErrorTable()); }

}  // namespace periphsvc
