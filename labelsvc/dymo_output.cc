// DYMO output: the template's elements become objects of the label library (liblabels.so,
// beside the executable), which prints the label through CUPS.
#include "labelsvc/dymo_output.h"

#include <memory>
#include <optional>
#include <string>

#include "labelsvc/barcode_types.h"
#include "labelsvc/dymo_fonts.h"
#include "labelsvc/dymo_label_builder.h"
#include "labelsvc/dymo_library.h"
#include "labelsvc/dymo_objects.h"
#include "labelsvc/element_reader.h"
#include "labelsvc/picture.h"
#include "labelsvc/result_codes.h"
#include "labelsvc/substitutions.h"
#include "labelsvc/template_walker.h"

namespace {

struct ElementContext {
  const SubstitutionList& substitutions;
  const UnitContext& units;
  const std::string& fonts_ini;
  int dpi;
  DymoLabelBuilder& builder;
};

ResultCode AddText(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<TextElement> read = ReadTextElement(reader);
  if (!read) return kSuccess;
  DymoTextElement text;
  text.name = std::string(read->id);
  text.x = read->x;
  text.y = read->y;
  text.orientation = read->orientation;
  text.inverse = read->inverse;
  // scaleY is checked like every attribute, but the library sizes text by its font.
  reader.Fail(ResolveDymoFont(ctx.fonts_ini, read->font, read->scale_x, &text.font_text));
  text.data = std::string(ctx.substitutions.Lookup(read->id));
  ctx.builder.AddText(text);
  return reader.error();
}

ResultCode AddBarcode(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<BarcodeElement> read = ReadBarcodeElement(reader);
  if (!read) return kSuccess;
  DymoBarcodeElement barcode;
  barcode.x = read->x;
  barcode.y = read->y;
  barcode.orientation = read->orientation;
  barcode.narrow = read->narrow;
  barcode.height = read->height;
  barcode.humen = read->human_readable;
  barcode.dymo_type = std::string(BarcodeSelector(read->type, OutputMode::kDymo));
  barcode.data = std::string(ctx.substitutions.Lookup(read->id));
  ctx.builder.AddBarcode(barcode);
  return reader.error();
}

ResultCode AddRect(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const StrokeElement s = ReadStrokeElement(reader);  // the thickness is read, not passed
  ctx.builder.AddRectangle(s.start_x, s.start_y, s.end_x, s.end_y);
  return reader.error();
}

ResultCode AddLine(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const StrokeElement s = ReadStrokeElement(reader);
  ctx.builder.AddLine(s.start_x, s.start_y, s.end_x, s.end_y, s.thickness);
  return reader.error();
}

ResultCode AddPic(std::string_view element, const ElementContext& ctx) {
  ElementReader reader(element, ctx.units);
  const std::optional<PictureElement> picture = ReadPictureElement(reader);
  if (!picture) return kSuccess;
  if (reader.error() != kSuccess) return reader.error();
  const std::string path(ctx.substitutions.Lookup(picture->id));
  std::uint32_t width = 0, height = 0;
  const ResultCode rc = LoadPicture(path, nullptr, &width, &height);
  if (rc != kSuccess) return rc;
  ctx.builder.AddGraphic(path, picture->x, picture->y, static_cast<std::int32_t>(width),
                         static_cast<std::int32_t>(height), ctx.dpi);
  return kSuccess;
}

constexpr ElementHandlers<ElementContext> kAdders{AddText, AddBarcode, AddRect, AddLine, AddPic};

// The label library in the program's folder: it stays loaded, its names are looked up for
// every job, and the measurement keeps the label's pixel size from one job to the next.
class DymoLibraryOutput final : public DymoOutput {
 public:
  explicit DymoLibraryOutput(const std::string& module_dir)
      : module_dir_(module_dir),
        fonts_ini_(module_dir + "/Fonts.ini"),
        library_(module_dir + "/" + kDymoLibraryFile) {}

  ResultCode PrintLabel(const DymoLabelJob& job) override {
    // UnescapeSubstitutions, on a copy: the EPL2 path keeps the escapes.
    substitutions_ = *job.substitutions;
    for (Substitution& row : substitutions_.mutable_rows()) row.value = UnescapeValue(row.value);

    if (library_.Bind(&sdk_) != kSuccess) return labelsvc::kLabelsLibraryMissing;
    std::uint32_t width = job.geometry.width, height = job.geometry.height;
    builder_.Prepare(module_dir_, &width, &height);

    const ElementContext ctx{substitutions_, job.geometry.units, fonts_ini_, job.dpi, builder_};
    TemplateWalker walker(job.template_text, job.geometry.root.walk_start);
    TemplateElement element;
    while (walker.Next(&element)) {
      const ResultCode rc = kAdders.Handle(element, ctx);
      if (rc != kSuccess) return rc;
    }
    // A label that did not reach the print server is a failure, not a printed label.
    return builder_.Print(std::string(job.printer_name), job.copies);
  }

 private:
  const std::string module_dir_;
  const std::string fonts_ini_;
  DymoLibrary library_;
  DymoSdk sdk_;
  DymoLabelBuilder builder_{sdk_};
  SubstitutionList substitutions_;  // the job's values without their escapes
};

}  // namespace

std::unique_ptr<DymoOutput> CreateDymoLibraryOutput(const std::string& module_dir) {
  return std::make_unique<DymoLibraryOutput>(module_dir);
}
