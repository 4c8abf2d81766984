// RenderLabel: one label job on the named printer, as EPL2 text sent RAW under the document
// name "Label", or through the DYMO output for DYMO printers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "foundation/spooler.h"
#include "labelsvc/dymo_output.h"
#include "labelsvc/substitutions.h"

struct LabelRequest {
  const std::string* template_text = nullptr;  // null when no template is loaded
  std::string_view printer_name;
  const SubstitutionList* substitutions = nullptr;
  std::uint32_t copies = 0;
};

/// Document name of label jobs.
inline constexpr std::string_view kLabelDocument = "Label";

/// 204 without a template, 205 without a printer name, 0x10000 + errno when the printer
/// cannot be opened or read; then the errors of RenderEpl2Label or of `dymo` (DYMO
/// printers), or the spooler's. Nothing is sent unless the whole template rendered.
[[nodiscard]] ResultCode RenderLabel(Spooler& spooler, DymoOutput& dymo,
                                     const LabelRequest& request);

/// DYMO mode: the printer name or the driver name contains "DYMO" (exact case).
[[nodiscard]] bool IsDymoPrinter(std::string_view printer_name, std::string_view driver_name);
