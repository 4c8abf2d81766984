/*
 * Turns a label template into EPL2 command text in one pass. RenderEpl2Label reads the root's
 * geometry, writes the header, then hands each element from the walker to a handler in kRenderers,
 * which reads the attributes through its own ElementReader and appends to the shared job.
 * Attribute errors are deferred in the reader, so a handler may have written its command before it
 * returns the error, and a failed job can hold partial text. The first result other than kSuccess
 * ends the walk; the print command is written only after the last element.
 */
#include "labelsvc/epl2_renderer.h"

#include <string>

#include "foundation/os_errors.h"
#include "labelsvc/barcode_2d_options.h"
#include "labelsvc/barcode_types.h"
#include "labelsvc/element_reader.h"
#include "labelsvc/picture.h"
#include "labelsvc/result_codes.h"
#include "labelsvc/template_walker.h"

namespace {
using UL = unsigned long;

// A string_view need not end in a NUL, so text goes to Format as a length and a pointer; int is
// the type a printf precision takes.
int Len(std::string_view text) { return static_cast<int>(text.size()); }

// Whether `data` can stand between the double quotes of an EPL2 data field. Inside them a
// backslash makes the next character literal (\" prints a quote, \\ a backslash), and
// values reach the job with the escapes the front-end sent. A bare quote, or a backslash
// left without a character to escape (it would take the closing quote), would end the
// field elsewhere; a control byte (a CR LF above all) would start a command of its own.
bool FitsQuotedField(std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Compared unsigned, so bytes from 0x80 up pass; as a signed char they would be negative and
    // fall below 0x20.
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

// Holds references only, so it is valid just for the RenderEpl2Label call whose arguments and
// geometry it points to.
struct ElementContext {
  const SubstitutionList& substitutions;
  const UnitContext& units;
  Epl2Job& job;
};

// The data of `element` for a quoted field; nullopt, with 200 recorded, when it cannot
// stand there (the line is then never formatted).
std::optional<std::string_view> QuotedFieldData(const PlacedElement& element,
                                                const ElementContext& ctx, ElementReader& reader) {
  std::string_view data = ctx.substitutions.Lookup(element.id);
  if (FitsQuotedField(data)) return data;
  reader.Fail(labelsvc::kBadJson);
  return std::nullopt;
}

ResultCode RenderText(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::optional<TextElement> text = ReadTextElement(reader);
  // No element (a text without an id, for one) is not an error: nothing is written and the walk
  // goes on.
  if (!text) return kSuccess;
  std::optional<std::string_view> data = QuotedFieldData(*text, ctx, reader);
  if (!data) return reader.error();
  // Written even when an attribute error is already recorded; the return below reports it and ends
  // the walk.
  ctx.job.Format(epl2::kText, UL{text->x}, UL{text->y}, text->orientation, Len(text->font),
                 text->font.data(), UL{text->scale_x}, UL{text->scale_y}, text->inverse, Len(*data),
                 data->data());
  return reader.error();
}

// Builds one command from pieces: start, options, then data, as in b0,0,Q,eM,iA,"q". The options
// are read from the same element through `reader`, so the caller must ask for reader.error() after
// this call, not before.
void Append2DBarcode(const BarcodeElement& barcode, std::string_view data, ElementReader& reader,
                     Epl2Job& job) {
  std::string_view selector = BarcodeSelector(barcode.type, OutputMode::kEpl2);
  job.Format(epl2::k2DBarcodeStart, UL{barcode.x}, UL{barcode.y}, Len(selector), selector.data());
  for (const std::string& option : Build2DOptions(barcode.type, reader)) {
    job.Format(epl2::k2DBarcodeOption, Len(option), option.data());
  }
  job.Format(epl2::k2DBarcodeData, Len(data), data.data());
}

ResultCode RenderBarcode(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  std::optional<BarcodeElement> barcode = ReadBarcodeElement(reader);
  if (!barcode) return kSuccess;
  std::optional<std::string_view> data = QuotedFieldData(*barcode, ctx, reader);
  if (!data) return reader.error();
  if (Is2DBarcode(barcode->type)) {
    Append2DBarcode(*barcode, *data, reader, ctx.job);
    return reader.error();
  }
  // The reader can deliver 'A', which goes into the command as 'B'; other values, such as 'N',
  // pass unchanged.
  const char human = barcode->human_readable == 'A' ? 'B' : barcode->human_readable;
  std::string_view selector = BarcodeSelector(barcode->type, OutputMode::kEpl2);
  ctx.job.Format(epl2::kLinearBarcode, UL{barcode->x}, UL{barcode->y}, barcode->orientation,
                 Len(selector), selector.data(), UL{barcode->narrow}, UL{barcode->wide},
                 UL{barcode->height}, human, Len(*data), data->data());
  return reader.error();
}

// Box and line share their attributes.
ResultCode RenderStroke(std::string_view element, const char* format, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const StrokeElement stroke = ReadStrokeElement(reader);
  // The thickness stands between the two corners: X8,16,4,384,224 starts at 8,16, is 4 dots thick
  // and ends at 384,224.
  ctx.job.Format(format, UL{stroke.start_x}, UL{stroke.start_y}, UL{stroke.thickness},
                 UL{stroke.end_x}, UL{stroke.end_y});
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
  std::optional<PictureElement> picture = ReadPictureElement(reader);
  if (!picture) return kSuccess;
  // Checked before anything is written, because the return below carries only LoadPicture's result
  // and a deferred attribute error would be lost.
  if (reader.error() != kSuccess) return reader.error();
  // The position must be in the job before LoadPicture adds the picture to it. If the load fails,
  // this start stays behind in the job.
  ctx.job.Format(epl2::kGraphicStart, UL{picture->x}, UL{picture->y});
  return LoadPicture(std::string(ctx.substitutions.Lookup(picture->id)), &ctx.job);
}

// The order is text, barcode, rect, line, pic. The handlers share one signature, so a swapped pair
// would still compile.
constexpr ElementHandlers<ElementContext> kRenderers{RenderText, RenderBarcode, RenderRect,
                                                     RenderLine, RenderPic};
}  // namespace

ResultCode RenderEpl2Label(std::string_view template_text, const SubstitutionList& substitutions,
                           std::uint32_t copies, int dpi, Epl2Job* job) {
  const ResultCode job_full = os_error::kNoBufferSpace;
  LabelGeometry geometry;
  ResultCode rc = ReadLabelGeometry(template_text, OutputMode::kEpl2, dpi, &geometry);
  if (rc != kSuccess) return rc;
  job->Format(epl2::kHeader, UL{geometry.width}, UL{geometry.height});
  const ElementContext ctx{substitutions, geometry.units, *job};
  // walk_start comes from ReadLabelGeometry, so the geometry has to be read first.
  TemplateWalker walker(template_text, geometry.root.walk_start);
  TemplateElement element;
  while (walker.Next(&element)) {
    rc = kRenderers.Handle(element, ctx);
    if (rc != kSuccess) return rc;
    // Handlers do not report a full job, so it is checked after each element; otherwise the rest
    // of a long template would be rendered for nothing.
    if (job->full()) return job_full;
  }
  // The header and this command can also overflow, and a template without elements never reaches
  // the check in the loop, hence the last test of full().
  job->Format(epl2::kPrint, UL{copies});
  return job->full() ? job_full : kSuccess;
}
