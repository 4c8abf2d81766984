#include "labelsvc/epl2_renderer.h"

#include <cerrno>
#include <string>

#include "labelsvc/barcode_2d_options.h"
#include "labelsvc/barcode_types.h"
#include "labelsvc/element_reader.h"
#include "labelsvc/label_errors.h"
#include "labelsvc/picture.h"
#include "labelsvc/template_walker.h"

namespace {
// Barcode defaults, already in printer units.
constexpr std::uint32_t kDefaultNarrow = 2;
constexpr std::uint32_t kDefaultWide = 6;
constexpr std::uint32_t kDefaultBarHeight = 30;
constexpr std::string_view kBarHeightExtraMm = "3.7";  // used by DYMO mode only
constexpr std::string_view kDefaultBarcodeType = "3";
constexpr std::uint32_t kDefaultThickness = 1;

using UL = unsigned long;

int Len(std::string_view text) { return static_cast<int>(text.size()); }

// Whether `data` can stand between the double quotes of an EPL2 data field. Inside them a
// backslash makes the next character literal (\" prints a quote, \\ a backslash), and
// values reach the job with the escapes the front-end sent. A bare quote, or a backslash
// left without a character to escape (it would take the closing quote), would end the
// field elsewhere; a control byte (a CR LF above all) would start a command of its own.
bool FitsQuotedField(std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '"') return false;
    if (byte == '\\') {
      if (++i == data.size()) return false;
      const auto escaped = static_cast<unsigned char>(data[i]);
      if (escaped < 0x20 || escaped == 0x7F) return false;
    }
  }
  return true;
}

struct ElementContext {
  const SubstitutionList& substitutions;
  const UnitContext& units;
  Epl2Job& job;
};

// "Y" reads R; N and R are kept; anything else is 207.
char InverseChar(ElementReader& reader) {
  std::optional<char> c = reader.FirstChar("inverse");
  if (!c || *c == 'N') return 'N';
  if (*c == 'Y' || *c == 'R') return 'R';
  reader.Fail(label_error::kBadInverse);
  return 'N';
}

// "Y" reads B; N, B and A are kept; anything else is 208.
char HumanReadableChar(ElementReader& reader) {
  std::optional<char> c = reader.FirstChar("humen");
  if (!c || *c == 'Y') return 'B';
  if (*c == 'N' || *c == 'B' || *c == 'A') return *c;
  reader.Fail(label_error::kBadHumen);
  return 'B';
}

ResultCode RenderText(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  std::uint32_t x = reader.Length("x", 0);
  std::uint32_t y = reader.Length("y", 0);
  std::string_view font = reader.Text("font", kFontCapacity).value_or("");
  char orientation = reader.Orientation();
  std::uint32_t scale_x = reader.Count("scaleX", 1);
  std::uint32_t scale_y = reader.Count("scaleY", 1);
  char inverse = InverseChar(reader);
  std::string_view data = ctx.substitutions.Lookup(*id);
  if (!FitsQuotedField(data)) {
    reader.Fail(label_error::kBadJson);
    return reader.error();  // the line is never formatted
  }
  ctx.job.Format(epl2::kText, UL{x}, UL{y}, orientation, Len(font), font.data(), UL{scale_x},
                 UL{scale_y}, inverse, Len(data), data.data());
  return reader.error();
}

void Append2DBarcode(std::string_view type, std::uint32_t x, std::uint32_t y, std::string_view data,
                     ElementReader& reader, Epl2Job& job) {
  std::string_view selector = BarcodeSelector(type, OutputMode::kEpl2);
  job.Format(epl2::k2DBarcodeStart, UL{x}, UL{y}, Len(selector), selector.data());
  for (const std::string& option : Build2DOptions(type, reader)) {
    job.Format(epl2::k2DBarcodeOption, Len(option), option.data());
  }
  job.Format(epl2::k2DBarcodeData, Len(data), data.data());
}

ResultCode RenderBarcode(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  std::uint32_t x = reader.Length("x", 0);
  std::uint32_t y = reader.Length("y", 0);
  std::string_view type = reader.Text("code", kBarcodeTypeCapacity).value_or(kDefaultBarcodeType);
  char orientation = reader.Orientation();
  std::uint32_t narrow = reader.Length("narrow", kDefaultNarrow);
  std::uint32_t wide = reader.Length("wide", kDefaultWide);
  std::uint32_t height = reader.Length("height", kDefaultBarHeight, kBarHeightExtraMm);
  char human = HumanReadableChar(reader);
  std::string_view data = ctx.substitutions.Lookup(*id);
  if (!FitsQuotedField(data)) {
    reader.Fail(label_error::kBadJson);
    return reader.error();
  }
  if (Is2DBarcode(type)) {
    Append2DBarcode(type, x, y, data, reader, ctx.job);
    return reader.error();
  }
  if (human == 'A') human = 'B';
  std::string_view selector = BarcodeSelector(type, OutputMode::kEpl2);
  ctx.job.Format(epl2::kLinearBarcode, UL{x}, UL{y}, orientation, Len(selector), selector.data(),
                 UL{narrow}, UL{wide}, UL{height}, human, Len(data), data.data());
  return reader.error();
}

// Box and line share their attributes.
ResultCode RenderStroke(std::string_view element, const char* format, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::uint32_t start_x = reader.Length("startX", 0);
  std::uint32_t start_y = reader.Length("startY", 0);
  std::uint32_t thickness = reader.Length("thickness", kDefaultThickness);
  std::uint32_t end_x = reader.Length("endX", 0);
  std::uint32_t end_y = reader.Length("endY", 0);
  ctx.job.Format(format, UL{start_x}, UL{start_y}, UL{thickness}, UL{end_x}, UL{end_y});
  return reader.error();
}

ResultCode RenderRect(std::string_view element, const ElementContext& ctx) {
  return RenderStroke(element, epl2::kBox, ctx);
}

ResultCode RenderLine(std::string_view element, const ElementContext& ctx) {
  return RenderStroke(element, epl2::kLine, ctx);
}

ResultCode RenderPic(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return kSuccess;
  std::uint32_t x = reader.Length("x", 0);
  std::uint32_t y = reader.Length("y", 0);
  if (reader.error() != kSuccess) return reader.error();
  ctx.job.Format(epl2::kGraphicStart, UL{x}, UL{y});
  return LoadPicture(std::string(ctx.substitutions.Lookup(*id)), &ctx.job);
}

using ElementRenderer = ResultCode (*)(std::string_view, const ElementContext&);

struct RendererRow {
  ElementKind kind;
  ElementRenderer render;
};

constexpr RendererRow kRenderers[] = {
    {ElementKind::kText, RenderText}, {ElementKind::kBarcode, RenderBarcode},
    {ElementKind::kRect, RenderRect}, {ElementKind::kLine, RenderLine},
    {ElementKind::kPic, RenderPic},
};

ResultCode RenderElement(const TemplateElement& element, const ElementContext& ctx) {
  for (const RendererRow& row : kRenderers) {
    if (row.kind == element.kind) return row.render(element.text, ctx);
  }
  return kSuccess;
}
}  // namespace

ResultCode RenderEpl2Label(std::string_view template_text, const SubstitutionList& substitutions,
                           std::uint32_t copies, int dpi, Epl2Job* job) {
  const ResultCode job_full = OsError(ENOBUFS);
  LabelGeometry geometry;
  ResultCode rc = ReadLabelGeometry(template_text, OutputMode::kEpl2, dpi, &geometry);
  if (rc != kSuccess) return rc;
  job->Format(epl2::kHeader, UL{geometry.width}, UL{geometry.height});
  const ElementContext ctx{substitutions, geometry.units, *job};
  TemplateWalker walker(template_text, geometry.root.walk_start);
  TemplateElement element;
  while (walker.Next(&element)) {
    rc = RenderElement(element, ctx);
    if (rc != kSuccess) return rc;
    if (job->full()) return job_full;
  }
  job->Format(epl2::kPrint, UL{copies});
  return job->full() ? job_full : kSuccess;
}
