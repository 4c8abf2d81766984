// Receipt output on a device: each operation renders its element and writes it with
// WriteDevice inside the job StartJob opened. REQUIRES record.mutex held by the caller.
#pragma once

#include <string>
#include <string_view>

#include "periphsvc/device_connections.h"
#include "periphsvc/receipt_renderer.h"

class ReceiptPrinter {
 public:
  explicit ReceiptPrinter(DeviceConnections& connections) : connections_(connections) {}

  [[nodiscard]] ResultCode PrintTextLine(DeviceRecord& record, std::string_view text,
                                         const TextStyle& style) POS_REQUIRES(record.mutex);
  [[nodiscard]] ResultCode PrintBlank(DeviceRecord& record) POS_REQUIRES(record.mutex);
  /// `percent` of the printable width (images print at their own size when it is 0).
  /// 0x10000 + errno when the file cannot be read; 8 for a file that is not a usable BMP.
  [[nodiscard]] ResultCode PrintImage(DeviceRecord& record, const std::string& path,
                                      std::int32_t percent, Alignment alignment)
      POS_REQUIRES(record.mutex);
  [[nodiscard]] ResultCode PrintBarcode(DeviceRecord& record, std::string_view data,
                                        const BarcodeLayout& layout) POS_REQUIRES(record.mutex);
  [[nodiscard]] ResultCode CutPaper(DeviceRecord& record) POS_REQUIRES(record.mutex);
  /// drawer 1 or 2.
  [[nodiscard]] ResultCode KickDrawer(DeviceRecord& record, int drawer) POS_REQUIRES(record.mutex);

 private:
  DeviceConnections& connections_;
};
