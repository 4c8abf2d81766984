// The seam between the label job and the DYMO output.
//
// RenderLabel prints in DYMO mode when the printer's name or driver name contains "DYMO".
// It has then opened the printer, read its information, and read the template's root and
// size (202, 203, 209, 210, 211 are answered before this call). Everything after that -
// removing the escapes of the substitution values (UnescapeSubstitutions), preparing the
// label (label stock, Fonts.ini, 214 when the label library cannot be loaded, 217), the
// element walk and the print - is the DymoOutput's.
//
// Reusable pieces for the walk: TemplateWalker (template_walker.h), the element records of
// element_reader.h, ToPrinterUnits with job.geometry.units (printer_units.h),
// BarcodeSelector in OutputMode::kDymo (barcode_types.h), LoadPicture with width and
// height outputs and no job (picture.h), SubstitutionList::Lookup (substitutions.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "labelsvc/substitutions.h"
#include "labelsvc/template_walker.h"

struct DymoLabelJob {
  /// The whole template file, as read by the "template" key.
  std::string_view template_text;
  /// Root and size: geometry.root.walk_start is where the element walk starts;
  /// geometry.width / height are in twips (DYMO mode of ToPrinterUnits); geometry.units
  /// converts every other length of the template.
  LabelGeometry geometry;
  /// The label's name/value rows as the request sent them: backslash escapes are still in
  /// the values (the EPL2 path prints them as they are). Copy before unescaping.
  const SubstitutionList* substitutions = nullptr;
  /// The request's printerName.
  std::string_view printer_name;
  /// The resolution that geometry.units uses (the printer's, or 203 when it reports none).
  int dpi = 0;
  /// Copies to print, never 0.
  std::uint32_t copies = 0;
};

/// Where DYMO labels go: the label library in the program; tests may pass their own.
class DymoOutput {
 public:
  virtual ~DymoOutput() = default;
  /// Prints one label in DYMO mode. Returns 0 or the first failure: 214 when the label
  /// library is missing, 217 when Fonts.ini is, the deferred error of the first failing
  /// element (206, 207, 208, 209, 215, ...; nothing is printed then), or a spooler or
  /// library failure as 0x10000 + errno. Called on the service thread, one label at a time.
  [[nodiscard]] virtual ResultCode PrintLabel(const DymoLabelJob& job) = 0;
};

/// The label library (liblabels.so, Labels.dll) in `module_dir`, the executable's folder,
/// which also holds Fonts.ini and receives Labels.def. The library is loaded at the first
/// DYMO job and kept; its label measurement carries from one job to the next.
std::unique_ptr<DymoOutput> CreateDymoLibraryOutput(const std::string& module_dir);
