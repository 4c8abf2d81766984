#include "labelsvc/label_job.h"

#include "labelsvc/epl2_renderer.h"
#include "labelsvc/printer_units.h"
#include "labelsvc/result_codes.h"

namespace {
constexpr std::string_view kDymoMark = "DYMO";

// A printer that reports no resolution (or a nonsensical one) is taken as 203 dpi.
int ResolutionOf(const PrinterInfo& info) {
  return info.resolution_dpi > 0 ? info.resolution_dpi : kDefaultDpi;
}

ResultCode PrintDymo(DymoOutput& dymo, const LabelRequest& request, const PrinterInfo& info) {
  DymoLabelJob job;
  job.dpi = ResolutionOf(info);
  ResultCode rc =
      ReadLabelGeometry(*request.template_text, OutputMode::kDymo, job.dpi, &job.geometry);
  if (rc != kSuccess) return rc;
  job.template_text = *request.template_text;
  job.substitutions = request.substitutions;
  job.printer_name = request.printer_name;
  job.copies = request.copies;
  return dymo.PrintLabel(job);
}
}  // namespace

bool IsDymoPrinter(std::string_view printer_name, std::string_view driver_name) {
  return printer_name.find(kDymoMark) != std::string_view::npos ||
         driver_name.find(kDymoMark) != std::string_view::npos;
}

ResultCode RenderLabel(Spooler& spooler, DymoOutput& dymo, const LabelRequest& request) {
  if (request.template_text == nullptr) return labelsvc::kTemplateAbsent;
  if (request.printer_name.empty()) return labelsvc::kPrinterNameAbsent;
  // One handle for the whole job: the printer read is the printer that gets the label.
  std::unique_ptr<Printer> printer;
  PrinterInfo info;
  ResultCode rc = spooler.OpenPrinter(request.printer_name, &printer);
  if (rc == kSuccess) rc = printer->GetInfo(&info);
  if (rc != kSuccess) return rc;
  if (IsDymoPrinter(request.printer_name, info.driver_name)) {
    printer.reset();  // the DYMO output reaches the printer through its own calls
    return PrintDymo(dymo, request, info);
  }
  Epl2Job job;
  rc = RenderEpl2Label(*request.template_text, *request.substitutions, request.copies,
                       ResolutionOf(info), &job);
  if (rc != kSuccess) return rc;
  return SendRawJobOn(*printer, kLabelDocument, job.bytes());
}
