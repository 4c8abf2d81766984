// Builds one DYMO job through the label library: the label of the nearest stock, then one
// object per template element with the values the library expects, then the print.
// Rotated and inverse texts and rotated barcodes are measured first (DymoMeasurement) so
// that their drawn box hangs from the template's point.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/result_code.h"
#include "labelsvc/dymo_library.h"
#include "labelsvc/dymo_measure.h"

struct DymoTextElement {
  std::string name;       // the element's id
  std::string data;       // the printed text
  std::string font_text;  // already resolved through Fonts.ini
  uint32_t x = 0, y = 0;  // twips
  char orientation = '0';
  char inverse = 'N';  // N or R
};

struct DymoBarcodeElement {
  std::string data;
  std::string dymo_type;  // the DYMO column of the barcode type table ("" or "---" give 0)
  uint32_t x = 0, y = 0, narrow = 0, height = 0;  // twips
  char orientation = '0';
  char humen = 'B';
};

class DymoLabelBuilder {
 public:
  explicit DymoLabelBuilder(const DymoSdk& sdk);

  /// Chooses the stock for `width` x `height` twips (replaced by the stock's), writes
  /// `module_dir`/Labels.def (a failure is not reported: the library then finds no stock),
  /// calls SetShadow(0) and NewLabel with `module_dir` as the current folder meanwhile.
  void Prepare(const std::string& module_dir, uint32_t* width, uint32_t* height);

  void AddText(const DymoTextElement& text);
  void AddBarcode(const DymoBarcodeElement& barcode);
  void AddRectangle(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y);
  void AddLine(uint32_t start_x, uint32_t start_y, uint32_t end_x, uint32_t end_y,
               uint32_t thickness);
  /// A picture of pixel_width x pixel_height at `dpi`, its path copied into the record.
  void AddGraphic(const std::string& path, uint32_t x, uint32_t y, int32_t pixel_width,
                  int32_t pixel_height, int32_t dpi);
  /// PrintLabel(printer, 0, copies, 0): 0, or os_error::kNoSuchPrinter for a printer the
  /// print server does not know and os_error::kDeviceFailed when the job could not be submitted.
  [[nodiscard]] ResultCode Print(const std::string& printer, uint32_t copies);

  const DymoMeasurement& measurement() const { return measurement_; }

 private:
  // Adds `record` as "Temp123" at `position`, measures it and removes it again.
  void MeasureTemporary(const char* kind, LabelsRect position, int angle, const void* record,
                        uint32_t* width, uint32_t* height);

  const DymoSdk& sdk_;
  DymoMeasurement measurement_;
  uint32_t label_width_ = 0;
  uint32_t label_height_ = 0;
};
