/*
 * Answers a request for the label printers: the spooler's list is filtered through IsLabelPrinter
 * and the matches are written as one JSON line.
 */
#include "labelsvc/printer_list.h"

#include <array>
#include <vector>

#include "foundation/json_text.h"

namespace {
constexpr std::array<std::string_view, 3> kLabelPrinterMarks{"Zebra", "ZDesigner", "DYMO"};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
}  // namespace

bool IsLabelPrinter(const PrinterInfo& printer) {
  // Either field is enough: a printer named "Front desk" still counts when its description holds
  // "ZDesigner".
  for (std::string_view mark : kLabelPrinterMarks) {
    if (Contains(printer.description, mark) || Contains(printer.name, mark)) return true;
  }
  return false;
}

ResultCode ListPrinters(Spooler& spooler, std::string* reply) {
  std::vector<PrinterInfo> printers;
  ResultCode rc = spooler.ListPrinters(&printers);
  if (rc != kSuccess) return rc;
  std::string line = "{\"status\":\"success\",\"devices\":[";
  // The comma depends on this flag and not on the loop position, because printers that are skipped
  // must leave no comma behind.
  bool first = true;
  for (const PrinterInfo& printer : printers) {
    if (!IsLabelPrinter(printer)) continue;
    if (!first) line += ',';
    first = false;
    line += "{\"name\":\"";
    AppendJsonEscaped(line, printer.name);
    line += "\"}";
  }
  line += "]}\r\n";
  *reply = std::move(line);
  return kSuccess;
}
