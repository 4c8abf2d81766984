// libFuzzer target: any bytes as a label template through the root read, the element walk
// and the EPL2 renderer (both output modes' unit conversions), and as a picture file through
// the BMP check and the graphic data. Pictures are never read from disk here: a "<pic "
// element would open whatever path the input names.
#include <cstdint>
#include <string>
#include <string_view>

#include "labelsvc/barcode_2d_options.h"
#include "labelsvc/element_reader.h"
#include "labelsvc/epl2_renderer.h"
#include "labelsvc/picture.h"
#include "labelsvc/template_walker.h"

namespace {
// Hides pic elements from the walk: "<pic " becomes "<pix ", which is skipped.
std::string WithoutPictures(std::string_view data) {
  std::string text(data);
  for (std::size_t at = text.find("<pic "); at != std::string::npos;
       at = text.find("<pic ", at + 1)) {
    text[at + 3] = 'x';
  }
  return text;
}

// The attribute reads of the DYMO side: every element's common attributes and 2D options.
void WalkAsDymo(std::string_view text, int dpi) {
  LabelGeometry geometry;
  if (ReadLabelGeometry(text, OutputMode::kDymo, dpi, &geometry) != kSuccess) return;
  TemplateWalker walker(text, geometry.root.walk_start);
  TemplateElement element;
  while (walker.Next(&element)) {
    ElementReader reader(element.text, geometry.units);
    (void)reader.Text("id", kIdCapacity);
    (void)reader.Length("height", 30, "3.7");
    (void)reader.Count("scaleX", 1);
    (void)reader.Orientation();
    (void)reader.FirstChar("inverse");
    std::string_view type = reader.Text("code", kBarcodeTypeCapacity).value_or("2DQR");
    (void)Build2DOptions(type, reader);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int dpi = size > 0 ? 1 + data[0] * 3 : 203;
  const std::string text = WithoutPictures(bytes);

  SubstitutionList substitutions;
  (void)substitutions.SetName("t");
  (void)substitutions.SetValue("value \\\"quoted\\\"");
  Epl2Job job;
  ResultCode rc = RenderEpl2Label(text, substitutions, 2, dpi, &job);
  if (job.bytes().size() > epl2::kJobCapacity) __builtin_trap();
  if (rc == kSuccess && !job.bytes().ends_with("P2\r\n")) __builtin_trap();
  Epl2Job small(512);
  (void)RenderEpl2Label(text, substitutions, 1, dpi, &small);
  if (small.bytes().size() > 512) __builtin_trap();

  WalkAsDymo(text, dpi);

  BmpLayout bitmap;
  if (ParseMonoBitmap(bytes, &bitmap) == kSuccess) {
    Epl2Job graphic;
    AppendGraphicData(bitmap, &graphic);
  }
  GreyPicture picture;
  if (DecodePicture(bytes, &picture)) {
    Epl2Job graphic;
    AppendGraphicData(picture, &graphic);
  }
  return 0;
}
