// The getPrinters action: the local label printers.
#pragma once

#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "foundation/spooler.h"

/// Whether a printer counts as a label printer: its description or name contains "Zebra",
/// "ZDesigner" or "DYMO" (exact case).
[[nodiscard]] bool IsLabelPrinter(const PrinterInfo& printer);

/// ListPrinters: {"status":"success","devices":[{"name":"X"},...]} and CR LF into `reply`,
/// the label printers in the spooler's order; 0x10000 + errno when the list cannot be had.
[[nodiscard]] ResultCode ListPrinters(Spooler& spooler, std::string* reply);
