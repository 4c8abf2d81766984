/*
 * Translates template elements into label library calls. Prepare has to come first, because it
 * creates the label and stores the size that measuring needs; the Add methods then put objects on
 * it and Print submits the result. Upright barcodes and upright, non-inverse texts go straight to
 * the library, while the others pass through MeasureTemporary, whose width and height decide the
 * final position.
 */
#include "labelsvc/dymo_label_builder.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "foundation/file_move.h"
#include "foundation/os_errors.h"
#include "labelsvc/dymo_objects.h"
#include "labelsvc/dymo_stock.h"

namespace {

constexpr const char* kTemporaryName = "Temp123";

// Written under a temporary name and renamed, so that a library reading the file (this
// service's or another one's beside the same executable) never sees it half written.
void WriteTextFile(const std::string& path, const std::string& text) {
  // The process id keeps two processes from writing the same temporary file, and staying in the
  // target's folder keeps the rename on one file system.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  FILE* file = fopen(temporary.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only when flushed.
  if (fclose(file) == 0 && written && MoveFileReplacing(temporary, path) == kSuccess) return;
  remove(temporary.c_str());
}

}  // namespace

// Both members refer to the caller's sdk, which must outlive the builder. Its entry points are
// read at each call, so they may be filled in after construction.
DymoLabelBuilder::DymoLabelBuilder(const DymoSdk& sdk)
    : sdk_(sdk), measurement_([&sdk](LabelsDrawContext target) { sdk.DrawLabel(target); }) {}

void DymoLabelBuilder::Prepare(const std::string& module_dir, uint32_t* width, uint32_t* height) {
  const DymoStockChoice choice = ChooseStock(*width, *height);
  measurement_.ReleaseBuffers();  // what a label that failed half-way left
  *width = label_width_ = choice.width;
  *height = label_height_ = choice.height;
  WriteTextFile(module_dir + "/Labels.def", LabelsDefinitionText(choice));
  sdk_.SetShadow(0);
  // The library reads Labels.def from the current folder.
  char previous[PATH_MAX];
  // The current folder belongs to the whole process, so it is put back right after NewLabel.
  const bool have_previous = getcwd(previous, sizeof previous) != nullptr;
  const bool moved = chdir(module_dir.c_str()) == 0;
  sdk_.NewLabel(choice.stock->name);
  if (moved && have_previous && chdir(previous) != 0) perror("labelsvc: chdir back");
}

void DymoLabelBuilder::MeasureTemporary(const char* kind, LabelsRect position, int angle,
                                        const void* record, uint32_t* width, uint32_t* height) {
  // The order matters: MeasureLabel sees the label without the temporary object, MeasureObject
  // sees it with the object added.
  measurement_.MeasureLabel();
  sdk_.AddObject(kind, kTemporaryName, position, angle, record);
  measurement_.MeasureObject(label_width_, label_height_, width, height);
  sdk_.DeleteLabelObject(sdk_.FindObject(kTemporaryName));
}

void DymoLabelBuilder::AddText(const DymoTextElement& text) {
  const int angle = DymoTextAngle(text.orientation);
  LabelsTextRecord record = MakeTextRecord(text.data.c_str(), text.font_text, angle);
  // The ref holds the record's address, so the colour changes below reach the later AddObject
  // without building a new ref.
  LabelsTextRef ref{&record, 0};
  LabelsRect position{static_cast<int32_t>(text.x), static_cast<int32_t>(text.y), kDymoUnbounded,
                      kDymoUnbounded};
  if (angle != 0 || text.inverse == 'R') {
    record.foreground = kDymoMeasureForeground;
    uint32_t w = 0, h = 0;
    MeasureTemporary("TEXT", {0, 0, kDymoUnbounded, kDymoUnbounded}, angle, &ref, &w, &h);
    record.foreground = kDymoTextForeground;
    // Inverse colours are set only now, after measuring in the measuring colour on the record's
    // initial background.
    if (text.inverse == 'R') {
      record.foreground = 0xFFFFFF;
      record.background = 0;
    }
    // A text at (1000, 500) turned by 90 degrees and measured as 270 x 80 is placed at (1000,
    // 420), since 500 - 80 = 420.
    position = PlaceMeasuredText(text.x, text.y, w, h, angle);
  }
  sdk_.AddObject("TEXT", text.name.c_str(), position, angle, &ref);
}

void DymoLabelBuilder::AddBarcode(const DymoBarcodeElement& barcode) {
  const int angle = DymoBarcodeAngle(barcode.orientation);
  const LabelsBarcodeRecord record =
      MakeBarcodeRecord(barcode.data, barcode.humen, barcode.dymo_type, barcode.narrow, angle);
  LabelsRect position{static_cast<int32_t>(barcode.x), static_cast<int32_t>(barcode.y),
                      kDymoUnbounded, static_cast<int32_t>(barcode.height)};
  if (angle != 0) {
    uint32_t w = 0, h = 0;
    // The bar height is known beforehand, so only the other extent is left unbounded: height 900
    // at angle 270 is measured in a box 900 wide and 100000 high.
    MeasureTemporary("BARCODE", BarcodeMeasurePosition(barcode.height, angle), angle, &record, &w,
                     &h);
    position = PlaceMeasuredBarcode(barcode.x, barcode.y, w, h, angle);
  }
  sdk_.AddObject("BARCODE", "BARCODE", position, angle, &record);
}

void DymoLabelBuilder::AddRectangle(uint32_t start_x, uint32_t start_y, uint32_t end_x,
                                    uint32_t end_y) {
  const DymoShape shape = MakeRectangleObject(start_x, start_y, end_x, end_y);
  sdk_.AddObject("RECTANGLE", "RECTANGLE", shape.position, 0, &shape.rectangle);
}

void DymoLabelBuilder::AddLine(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y,
                               uint32_t thickness) {
  const DymoShape shape = MakeLineObject(start_x, start_y, end_x, end_y, thickness);
  sdk_.AddObject("LINE", "LINE", shape.position, 0, &shape.line);
}

void DymoLabelBuilder::AddGraphic(const std::string& path, uint32_t x, uint32_t y,
                                  int32_t pixel_width, int32_t pixel_height, int32_t dpi) {
  LabelsGraphicRecord record{};
  // The record starts zeroed and the last byte is never written, so the path stays terminated; a
  // longer one is cut.
  path.copy(record.path, std::min(path.size(), sizeof record.path - 1));
  const LabelsRect position{static_cast<int32_t>(x), static_cast<int32_t>(y),
                            PictureTwips(pixel_width, dpi), PictureTwips(pixel_height, dpi)};
  sdk_.AddObject("GRAPHIC", "GRAPHIC", position, 0, &record);
}

ResultCode DymoLabelBuilder::Print(const std::string& printer, uint32_t copies) {
  measurement_.ReleaseBuffers();  // the label is complete: nothing more to measure
  // Any result other than the two named ones is reported as a device failure.
  switch (sdk_.PrintLabel(printer.c_str(), 0, static_cast<int>(copies), 0)) {
    case kLabelsOk: return kSuccess;
    case kLabelsNoSuchPrinter: return os_error::kNoSuchPrinter;
    default: return os_error::kDeviceFailed;
  }
}
