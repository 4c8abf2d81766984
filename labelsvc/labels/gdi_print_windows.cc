#include "labelsvc/labels/gdi_print_windows.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "labelsvc/labels/dot_canvas_windows.h"
#include "labelsvc/labels/labels_api.h"
#include "labelsvc/labels/printed_dot.h"
#include "labelsvc/labels/utf16_windows.h"

namespace labels {
namespace {

constexpr double kTwipsPerTenthMm = 1440 / 254.0;

struct PrinterCloser {
  void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

// The driver's paper that is the page within kPaperSlackTenthMm on both sides (the nearest
// of those), or 0 when it has none: label drivers list each stock as a paper, and a listed
// paper gets the driver's own size and margins where a custom size may not be taken at all.
constexpr int kPaperSlackTenthMm = 20;

WORD DriverPaper(const std::wstring& printer, int width_tenth_mm, int length_tenth_mm) {
  const int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
  if (count <= 0) return 0;
  std::vector<WORD> papers(static_cast<size_t>(count));
  std::vector<POINT> sizes(static_cast<size_t>(count));
  if (DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERS,
                          reinterpret_cast<wchar_t*>(papers.data()), nullptr) != count ||
      DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERSIZE,
                          reinterpret_cast<wchar_t*>(sizes.data()), nullptr) != count) {
    return 0;
  }
  WORD best = 0;
  int best_distance = 2 * kPaperSlackTenthMm + 1;
  for (int i = 0; i < count; ++i) {
    const int dw = std::abs(sizes[i].x - width_tenth_mm);
    const int dl = std::abs(sizes[i].y - length_tenth_mm);
    if (dw <= kPaperSlackTenthMm && dl <= kPaperSlackTenthMm && dw + dl < best_distance) {
      best = papers[i];
      best_distance = dw + dl;
    }
  }
  return best;
}

// The printer's default device mode with the paper set to the page's size, portrait; empty
// when the driver gives none (the printer's own defaults are used then).
std::vector<BYTE> PageDeviceMode(const std::wstring& printer, int width_twips, int height_twips) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return {};
  std::unique_ptr<void, PrinterCloser> open(handle);
  wchar_t* name = const_cast<wchar_t*>(printer.c_str());
  const LONG size = DocumentPropertiesW(nullptr, handle, name, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> buffer(static_cast<size_t>(size));
  auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
  if (DocumentPropertiesW(nullptr, handle, name, mode, nullptr, DM_OUT_BUFFER) != IDOK) return {};
  const int width = static_cast<int>(std::lround(width_twips / kTwipsPerTenthMm));
  const int length = static_cast<int>(std::lround(height_twips / kTwipsPerTenthMm));
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = DMORIENT_PORTRAIT;
  if (const WORD paper = DriverPaper(printer, width, length); paper != 0) {
    mode->dmFields |= DM_PAPERSIZE;
    mode->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    mode->dmPaperSize = static_cast<short>(paper);
  } else {
    mode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmPaperSize = DMPAPER_USER;
    mode->dmPaperWidth = static_cast<short>(width);
    mode->dmPaperLength = static_cast<short>(length);
  }
  std::vector<BYTE> merged(buffer.size());
  if (DocumentPropertiesW(nullptr, handle, name, reinterpret_cast<DEVMODEW*>(merged.data()), mode,
                          DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    return buffer;
  }
  return merged;
}

// The page's dots, 1 bit each (1 = white), rows bottom-up as a DIB keeps them, from the label
// drawn at `dpi`, turned for a Landscape stock so its top edge runs along the page's right.
struct PageBits {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rows;
};

PageBits PageOf(const DotImage& label, bool turned) {
  PageBits page;
  page.width = turned ? label.height() : label.width();
  page.height = turned ? label.width() : label.height();
  const int stride = (page.width + 31) / 32 * 4;
  page.rows.assign(static_cast<size_t>(stride) * page.height, 0xFF);
  for (int y = 0; y < label.height(); ++y) {
    const uint32_t* row = label.pixels() + static_cast<size_t>(y) * label.width();
    for (int x = 0; x < label.width(); ++x) {
      if (!IsPrintedDot(row[x])) continue;
      const int px = turned ? page.width - 1 - y : x;
      const int py = turned ? x : y;
      BYTE& byte = page.rows[static_cast<size_t>(page.height - 1 - py) * stride + px / 8];
      byte = static_cast<BYTE>(byte & ~(0x80 >> (px % 8)));
    }
  }
  return page;
}

}  // namespace

int PrintThroughGdi(const Label& label, const std::string& printer, int copies) {
  const std::wstring name = Utf16(printer);
  const StockDefinition& stock = label.stock();
  const bool turned = stock.landscape;
  const int page_width = turned ? stock.height_twips : stock.width_twips;
  const int page_height = turned ? stock.width_twips : stock.height_twips;
  std::vector<BYTE> mode = PageDeviceMode(name, page_width, page_height);
  std::unique_ptr<HDC__, DcDeleter> dc(
      CreateDCW(L"WINSPOOL", name.c_str(), nullptr,
                mode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(mode.data())));
  if (!dc) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &handle, nullptr))
      return kLabelsNoSuchPrinter;
    ClosePrinter(handle);
    return kLabelsPrintFailed;
  }
  const int dpi_x = GetDeviceCaps(dc.get(), LOGPIXELSX);
  const int dpi = dpi_x > 0 ? dpi_x : 300;
  DotImage image(LabelDotsWide(label, dpi), LabelDotsHigh(label, dpi));
  if (!image.ok()) return kLabelsPrintFailed;
  RenderLabelDots(label, dpi, &image);
  const PageBits page = PageOf(image, turned);

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = page.width;
  info.header.biHeight = page.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 2;
  info.colours[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};

  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = L"Label";
  if (StartDocW(dc.get(), &doc) <= 0) return kLabelsPrintFailed;
  // The label is drawn from the device origin, the printable area's corner: a label driver
  // prints its printable area from the label's edge (the DYMO driver behind CUPS does), so
  // drawing from the paper's corner instead would push the label's top and left out of it.
  bool printed = true;
  for (int copy = 0; copy < std::max(1, copies) && printed; ++copy) {
    printed = StartPage(dc.get()) > 0 &&
              StretchDIBits(dc.get(), 0, 0, page.width, page.height, 0, 0, page.width, page.height,
                            page.rows.data(), reinterpret_cast<const BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY) != 0 &&
              EndPage(dc.get()) > 0;
  }
  if (!printed) {
    AbortDoc(dc.get());
    return kLabelsPrintFailed;
  }
  return EndDoc(dc.get()) > 0 ? kLabelsOk : kLabelsPrintFailed;
}

}  // namespace labels
