// DrawLabel and PrintLabel of the Windows build: the label is painted into a dot image
// (dot_canvas_windows.h) and the image is copied to the caller's device context or to the
// printer's pages through GDI.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "labelsvc/labels/current_label.h"
#include "labelsvc/labels/dot_canvas_windows.h"
#include "labelsvc/labels/draw_resolution.h"
#include "labelsvc/labels/gdi_print_windows.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/labels_export.h"

namespace {

using labels::CurrentLabel;

constexpr uint32_t kNearBlack = 0x00080808;

// The resolution to draw at: into a bitmap (a memory context, as the service measures with)
// kLabelsScreenDpi or less so the whole label fits, as the Linux build draws into its
// pixel buffer; into any other context the context's own resolution.
double DrawDpi(HDC dc, const labels::Label& label) {
  BITMAP bitmap{};
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
  if (selected != nullptr && GetObjectW(selected, sizeof bitmap, &bitmap) == sizeof bitmap &&
      bitmap.bmWidth > 1 && bitmap.bmHeight > 1) {
    return labels::ScreenDpiFor(label.stock(), bitmap.bmWidth, bitmap.bmHeight);
  }
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  return dpi > 0 ? dpi : kLabelsScreenDpi;
}

}  // namespace

// Each drawing is made afresh: nothing of the last one is kept.
void labels::ForgetDrawing() {}

LABELS_EXPORT int DrawLabel(LabelsDrawContext target) {
  if (!CurrentLabel()) return kLabelsNoLabel;
  HDC dc = target;
  if (dc == nullptr) return kLabelsBadArgument;
  const labels::Label& label = *CurrentLabel();
  const double dpi = DrawDpi(dc, label);
  labels::DotImage image(labels::LabelDotsWide(label, dpi), labels::LabelDotsHigh(label, dpi));
  if (!image.ok()) return kLabelsBadArgument;
  labels::RenderLabelDots(label, dpi, &image);
  // The service finds the label's extent as the first all-black (0) row and column of its
  // drawing, so black ink is drawn a nonzero near-black: a black line across the whole label
  // must not read as its end. 8 per channel survives a 16-bit screen's 5 bits.
  uint32_t* pixels = image.pixels();
  for (size_t i = 0, n = static_cast<size_t>(image.width()) * image.height(); i < n; ++i) {
    if ((pixels[i] & 0x00FFFFFF) == 0) pixels[i] = kNearBlack;
  }
  if (!BitBlt(dc, 0, 0, image.width(), image.height(), image.dc(), 0, 0, SRCCOPY))
    return kLabelsBadArgument;
  return kLabelsOk;
}

LABELS_EXPORT int PrintLabel(const char* printer, int, int copies, int) {
  if (!CurrentLabel()) return kLabelsNoLabel;
  if (printer == nullptr || *printer == '\0') return kLabelsBadArgument;
  return labels::PrintThroughGdi(*CurrentLabel(), printer, copies);
}
