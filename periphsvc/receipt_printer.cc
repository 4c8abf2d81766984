/*
 * Turns each receipt element into printer bytes and passes them to WriteDevice in a single call.
 * Pictures and barcodes are checked and rendered in full first, so a refused element writes
 * nothing. The result of the write goes back to the caller unchanged.
 */
#include "periphsvc/receipt_printer.h"

#include "foundation/os_errors.h"
#include "foundation/picture_file.h"
#include "periphsvc/bitmap_raster.h"
#include "periphsvc/escpos_format.h"
#include "periphsvc/result_codes.h"

ResultCode ReceiptPrinter::PrintTextLine(DeviceRecord& record, std::string_view text,
                                         const TextStyle& style) {
  return connections_.WriteDevice(record, TextLineBytes(text, style));
}

ResultCode ReceiptPrinter::PrintBlank(DeviceRecord& record) {
  return connections_.WriteDevice(record, escpos::kLineEnd);
}

ResultCode ReceiptPrinter::PrintImage(DeviceRecord& record, const std::string& path,
                                      std::int32_t percent, Alignment alignment) {
  std::string file;
  ResultCode result = ReadPictureFile(path, &file, kBadBitmap);
  // The file reader signals lack of memory with an operating system code; it is mapped to the
  // service's own code before other failures pass through as they are.
  if (result == os_error::kNoMemory) return periphsvc::kNoMemory;
  if (result != kSuccess) return result;
  std::string bytes;
  result = RenderImage(file, record.printable_width, percent, alignment, &bytes);
  if (result != kSuccess) return result;
  return connections_.WriteDevice(record, bytes);
}

ResultCode ReceiptPrinter::PrintBarcode(DeviceRecord& record, std::string_view data,
                                        const BarcodeLayout& layout) {
  // Must come before rendering because a barcode's length travels in one byte. For Code128, 253
  // data bytes plus the two-byte selector "{B" make 255; one more would wrap to 0 and the printer
  // would run the data as commands.
  if (!BarcodeDataFits(data, layout)) return periphsvc::kBarcodeDataTooLong;
  const std::string bytes = BarcodeBytes(data, layout);
  // With no bytes rendered there is nothing to send, which counts as success.
  if (bytes.empty()) return kSuccess;
  return connections_.WriteDevice(record, bytes);
}

ResultCode ReceiptPrinter::CutPaper(DeviceRecord& record) {
  return connections_.WriteDevice(record, escpos::kCutPaper);
}

ResultCode ReceiptPrinter::KickDrawer(DeviceRecord& record, int drawer) {
  return connections_.WriteDevice(record, DrawerKickBytes(drawer));
}
