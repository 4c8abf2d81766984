// DYMO output: the template's elements become objects of the label library (liblabels.so,
// beside the executable), which prints the label through CUPS.
#include "labelsvc/dymo_output.h"

#include <optional>
#include <string>

#include "labelsvc/barcode_types.h"
#include "labelsvc/dymo_fonts.h"
#include "labelsvc/dymo_label_builder.h"
#include "labelsvc/dymo_library.h"
#include "labelsvc/dymo_objects.h"
#include "labelsvc/element_reader.h"
#include "labelsvc/label_errors.h"
#include "labelsvc/picture.h"
#include "labelsvc/substitutions.h"
#include "labelsvc/template_walker.h"

namespace {

// Barcode defaults, in printer units without conversion, as in EPL2 mode.
constexpr std::uint32_t kDefaultNarrow = 2;
constexpr std::uint32_t kDefaultBarHeight = 30;
constexpr std::string_view kBarHeightExtraMm = "3.7";  // room for the human-readable line
constexpr std::string_view kDefaultBarcodeType = "3";
constexpr std::uint32_t kDefaultThickness = 1;

struct ElementContext {
  const SubstitutionList& substitutions;
  const UnitContext& units;
  const std::string& fonts_ini;
  int dpi;
  DymoLabelBuilder& builder;
};

// "Y" reads R; N and R are kept; anything else is 207.
char InverseChar(ElementReader& reader) {
  const std::optional<char> c = reader.FirstChar("inverse");
  if (!c || *c == 'N') return 'N';
  if (*c == 'Y' || *c == 'R') return 'R';
  reader.Fail(label_error::kBadInverse);
  return 'N';
}

// "Y" reads B; N, B and A are kept; anything else is 208.
char HumanReadableChar(ElementReader& reader) {
  const std::optional<char> c = reader.FirstChar("humen");
  if (!c || *c == 'Y') return 'B';
  if (*c == 'N' || *c == 'B' || *c == 'A') return *c;
  reader.Fail(label_error::kBadHumen);
  return 'B';
}

ResultCode AddText(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  DymoTextElement text;
  text.name = std::string(*id);
  text.x = reader.Length("x", 0);
  text.y = reader.Length("y", 0);
  const std::string_view font = reader.Text("font", kFontCapacity).value_or("");
  text.orientation = reader.Orientation();
  const std::uint32_t scale_x = reader.Count("scaleX", 1);
  (void)reader.Count("scaleY", 1);  // checked like every attribute; the library sizes by font
  text.inverse = InverseChar(reader);
  reader.Fail(ResolveDymoFont(ctx.fonts_ini, font, scale_x, &text.font_text));
  text.data = std::string(ctx.substitutions.Lookup(*id));
  ctx.builder.AddText(text);
  return reader.error();
}

ResultCode AddBarcode(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  DymoBarcodeElement barcode;
  barcode.x = reader.Length("x", 0);
  barcode.y = reader.Length("y", 0);
  const std::string_view type =
      reader.Text("code", kBarcodeTypeCapacity).value_or(kDefaultBarcodeType);
  barcode.orientation = reader.Orientation();
  barcode.narrow = reader.Length("narrow", kDefaultNarrow);
  barcode.height = reader.Length("height", kDefaultBarHeight, kBarHeightExtraMm);
  barcode.humen = HumanReadableChar(reader);
  barcode.dymo_type = std::string(BarcodeSelector(type, OutputMode::kDymo));
  barcode.data = std::string(ctx.substitutions.Lookup(*id));
  ctx.builder.AddBarcode(barcode);
  return reader.error();
}

struct Stroke {
  std::uint32_t start_x, start_y, thickness, end_x, end_y;
};

Stroke ReadStroke(ElementReader& reader) {
  Stroke s{};
  s.start_x = reader.Length("startX", 0);
  s.start_y = reader.Length("startY", 0);
  s.thickness = reader.Length("thickness", kDefaultThickness);
  s.end_x = reader.Length("endX", 0);
  s.end_y = reader.Length("endY", 0);
  return s;
}

ResultCode AddRect(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const Stroke s = ReadStroke(reader);  // the thickness is read, not passed
  ctx.builder.AddRectangle(s.start_x, s.start_y, s.end_x, s.end_y);
  return reader.error();
}

ResultCode AddLine(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const Stroke s = ReadStroke(reader);
  ctx.builder.AddLine(s.start_x, s.start_y, s.end_x, s.end_y, s.thickness);
  return reader.error();
}

ResultCode AddPic(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  const std::uint32_t x = reader.Length("x", 0);
  const std::uint32_t y = reader.Length("y", 0);
  if (reader.error() != kSuccess) return reader.error();
  const std::string path(ctx.substitutions.Lookup(*id));
  std::uint32_t width = 0, height = 0;
  const ResultCode rc = LoadPicture(path, nullptr, &width, &height);
  if (rc != kSuccess) return rc;
  ctx.builder.AddGraphic(path, x, y, static_cast<std::int32_t>(width),
                         static_cast<std::int32_t>(height), ctx.dpi);
  return kSuccess;
}

using ElementAdder = ResultCode (*)(std::string_view, const ElementContext&);

struct AdderRow {
  ElementKind kind;
  ElementAdder add;
};

constexpr AdderRow kAdders[] = {
    {ElementKind::kText, AddText}, {ElementKind::kBarcode, AddBarcode},
    {ElementKind::kRect, AddRect}, {ElementKind::kLine, AddLine},
    {ElementKind::kPic, AddPic},
};

ResultCode AddElement(const TemplateElement& element, const ElementContext& ctx) {
  for (const AdderRow& row : kAdders) {
    if (row.kind == element.kind) return row.add(element.text, ctx);
  }
  return kSuccess;
}

// UnescapeSubstitutions, on a copy: the EPL2 path keeps the escapes.
SubstitutionList Unescaped(const SubstitutionList& substitutions) {
  SubstitutionList copy = substitutions;
  for (Substitution& row : copy.mutable_rows()) row.value = UnescapeValue(row.value);
  return copy;
}

}  // namespace

ResultCode PrintDymoLabel(const DymoLabelJob& job) {
  static SubstitutionList substitutions;  // 128 rows: kept off the stack
  substitutions = Unescaped(*job.substitutions);

  // The library's handle lives for the process; its names are looked up for every job, and
  // the measurement keeps the label's pixel size from one job to the next.
  static DymoSdk sdk;
  static DymoLabelBuilder builder(sdk);
  if (BindDymoLibrary(ModuleDirPath(std::string("/") + kDymoLibraryFile), &sdk) != kSuccess) {
    return label_error::kLabelsLibraryMissing;
  }
  std::uint32_t width = job.geometry.width, height = job.geometry.height;
  builder.Prepare(ModuleDirPath(""), &width, &height);

  const std::string fonts_ini = ModuleDirPath("/Fonts.ini");
  const ElementContext ctx{substitutions, job.geometry.units, fonts_ini, job.dpi, builder};
  TemplateWalker walker(job.template_text, job.geometry.root.walk_start);
  TemplateElement element;
  while (walker.Next(&element)) {
    const ResultCode rc = AddElement(element, ctx);
    if (rc != kSuccess) return rc;
  }
  // A label that did not reach the print server is a failure, not a printed label.
  return builder.Print(std::string(job.printer_name), job.copies);
}
