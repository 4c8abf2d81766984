/*
 * Renders a label to an image at a given dpi, wraps those pixels as CUPS raster or PDF, and
 * submits the result as a CUPS job. PrinterPageFormat and PrinterResolution ask the queue for
 * values of the kind RenderPrintPage takes, and SubmitPage sends the page it returns. An empty
 * document is the failure signal between the two: SubmitPage refuses it before it creates a job.
 */
#include "labelsvc/labels/print_job.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "labelsvc/labels/cairo_handles.h"
#include "labelsvc/labels/label_renderer.h"
#include "labelsvc/labels/printed_dot.h"

namespace labels {
namespace {

constexpr int kFallbackDpi = 300;
constexpr double kTwipsPerPoint = 20;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Returning the full length reports that everything was taken; a shorter count would count as a
// failed write.
ssize_t AppendRaster(void* closure, unsigned char* data, size_t length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return static_cast<ssize_t>(length);
}

struct RasterDeleter {
  void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};

// One black-and-white row of the rendered page.
void PackRow(const unsigned char* pixels, int width, std::vector<unsigned char>* row) {
  // The caller reuses one row buffer, so bits of the previous row must go first.
  std::fill(row->begin(), row->end(), 0);
  for (int x = 0; x < width; ++x) {
    uint32_t p;
    std::memcpy(&p, pixels + 4 * x, 4);
    // The leftmost dot is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    if (IsPrintedDot(p)) (*row)[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
}

// The page as CUPS raster: exactly the label's dots, with no margins for a driver to move
// or crop, one page per copy.
std::string RasterDocument(cairo_surface_t* image, int dpi, double width_points,
                           double height_points, int copies) {
  // Declared before the raster so that it outlives it: closing the raster, on an early return too,
  // may still append here.
  std::string out;
  std::unique_ptr<cups_raster_t, RasterDeleter> raster(
      cupsRasterOpenIO(AppendRaster, &out, CUPS_RASTER_WRITE));
  if (!raster) return {};
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  cups_page_header2_t header{};
  header.HWResolution[0] = header.HWResolution[1] = static_cast<unsigned>(dpi);
  // These fields hold whole points, the cupsPageSize ones below keep the fraction: 79.05 points
  // becomes 79 here.
  header.PageSize[0] = static_cast<unsigned>(std::lround(width_points));
  header.PageSize[1] = static_cast<unsigned>(std::lround(height_points));
  header.ImagingBoundingBox[2] = header.PageSize[0];
  header.ImagingBoundingBox[3] = header.PageSize[1];
  // Copies are written out as separate pages below, so each page asks for just one.
  header.NumCopies = 1;
  header.cupsWidth = static_cast<unsigned>(width);
  header.cupsHeight = static_cast<unsigned>(height);
  header.cupsBitsPerColor = 1;
  header.cupsBitsPerPixel = 1;
  // Rounded up to whole bytes: 812 dots take 819 / 8 = 102 bytes.
  header.cupsBytesPerLine = static_cast<unsigned>((width + 7) / 8);
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  // In this colour space a set bit is black, which matches the bits PackRow sets.
  header.cupsColorSpace = CUPS_CSPACE_K;
  header.cupsNumColors = 1;
  header.cupsBorderlessScalingFactor = 1;
  header.cupsPageSize[0] = static_cast<float>(width_points);
  header.cupsPageSize[1] = static_cast<float>(height_points);
  header.cupsImagingBBox[2] = header.cupsPageSize[0];
  header.cupsImagingBBox[3] = header.cupsPageSize[1];
  snprintf(header.cupsPageSizeName, sizeof header.cupsPageSizeName, "Custom.%gx%g", width_points,
           height_points);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::vector<unsigned char> row(header.cupsBytesPerLine);
  for (int copy = 0; copy < std::max(1, copies); ++copy) {
    if (!cupsRasterWriteHeader2(raster.get(), &header)) return {};
    for (int y = 0; y < height; ++y) {
      // Rows are stride bytes apart, which may be more than 4 * width; the cast keeps the product
      // from overflowing int.
      PackRow(pixels + static_cast<size_t>(y) * stride, width, &row);
      if (cupsRasterWritePixels(raster.get(), row.data(), header.cupsBytesPerLine) !=
          header.cupsBytesPerLine) {
        return {};
      }
    }
  }
  raster.reset();  // flushes
  return out;
}

}  // namespace

PrintPage RenderPrintPage(const Label& label, int dpi, int copies, PageFormat format) {
  const StockDefinition& stock = label.stock();
  const bool turned = stock.landscape;
  // A landscape stock is printed on a page with its sides swapped: 5040 x 1581 twips becomes 1581
  // wide and 5040 high, at 300 dpi 329 x 1050 pixels.
  const double page_width = turned ? stock.height_twips : stock.width_twips;
  const double page_height = turned ? stock.width_twips : stock.height_twips;
  const int pixel_width = std::max(1, static_cast<int>(std::lround(page_width * dpi / 1440)));
  const int pixel_height = std::max(1, static_cast<int>(std::lround(page_height * dpi / 1440)));

  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixel_width, pixel_height));
  {
    Context cr(cairo_create(image.get()));
    if (turned) {  // the label's top edge runs along the page's right edge
      // Label pixel (x, y) lands at (pixel_width - y, x); without the shift the turned label would
      // fall left of the page.
      cairo_translate(cr.get(), pixel_width, 0);
      cairo_rotate(cr.get(), M_PI / 2);
    }
    RenderLabel(cr.get(), label, dpi);
  }
  // The raster path reads the pixels directly, so pending drawing has to reach memory first.
  cairo_surface_flush(image.get());

  PrintPage page;
  page.width_points = page_width / kTwipsPerPoint;
  page.height_points = page_height / kTwipsPerPoint;
  page.format = format;
  if (format == PageFormat::kCupsRaster) {
    page.document = RasterDocument(image.get(), dpi, page.width_points, page.height_points, copies);
    return page;
  }
  // The surface keeps the address of page.document and appends to it until it is finished, so page
  // must stay in place until then.
  Surface pdf(cairo_pdf_surface_create_for_stream(AppendBytes, &page.document, page.width_points,
                                                  page.height_points));
  {
    Context cr(cairo_create(pdf.get()));
    // PDF units are points: at 300 dpi one image pixel covers 72 / 300 = 0.24 point, which is one
    // printer dot.
    cairo_scale(cr.get(), 72.0 / dpi, 72.0 / dpi);
    for (int copy = 0; copy < std::max(1, copies); ++copy) {  // the image is embedded once
      cairo_set_source_surface(cr.get(), image.get(), 0, 0);
      // The filter belongs to the pattern made by the line above, so it is set anew after it;
      // nearest keeps dot edges hard instead of blending them.
      cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
      cairo_paint(cr.get());
      cairo_show_page(cr.get());
    }
  }
  // Finishing writes the rest of the PDF through AppendBytes, so it comes before the status check
  // and the return.
  cairo_surface_finish(pdf.get());
  if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS) page.document.clear();
  return page;
}

// Keeps the label upright even for a landscape stock, unlike RenderPrintPage.
bool SaveLabelPng(const Label& label, int dpi, const std::string& path) {
  const StockDefinition& stock = label.stock();
  Surface image(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24,
      std::max(1, static_cast<int>(std::lround(stock.width_twips * dpi / 1440.0))),
      std::max(1, static_cast<int>(std::lround(stock.height_twips * dpi / 1440.0)))));
  {
    Context cr(cairo_create(image.get()));
    RenderLabel(cr.get(), label, dpi);
  }
  return cairo_surface_write_to_png(image.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

namespace {

// The print server's answer with one attribute of `printer`; null when it gave none. The
// caller frees it with ippDelete.
ipp_t* AskPrinterAttribute(const std::string& printer, const char* attribute) {
  char uri[1024];
  // The URI only names the queue; CUPS_HTTP_DEFAULT below decides which server is asked.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", printer.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               attribute);
  // cupsDoRequest frees the request itself, so only the response is left to delete.
  return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

}  // namespace

PageFormat PrinterPageFormat(const std::string& printer) {
  ipp_t* response = AskPrinterAttribute(printer, "document-format-supported");
  // PDF stands when there is no answer, no such attribute or no raster type in its list.
  PageFormat format = PageFormat::kPdf;
  if (response != nullptr) {
    ipp_attribute_t* attr =
        ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; attr != nullptr && i < ippGetCount(attr); ++i) {
      const char* type = ippGetString(attr, i, nullptr);
      if (type != nullptr && strcmp(type, "application/vnd.cups-raster") == 0)
        format = PageFormat::kCupsRaster;
    }
    ippDelete(response);
  }
  return format;
}

int PrinterResolution(const std::string& printer) {
  ipp_t* response = AskPrinterAttribute(printer, "printer-resolution-default");
  int dpi = kFallbackDpi;
  if (response != nullptr) {
    ipp_attribute_t* attr =
        ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION);
    if (attr != nullptr) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = ippGetResolution(attr, 0, &y, &units);
      // Only the horizontal value counts. Dots per centimetre are converted: 118 * 2.54 = 299.72
      // gives 300 dpi. Zero or less keeps the fallback.
      if (x > 0) dpi = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(x * 2.54)) : x;
    }
    ippDelete(response);
  }
  return dpi;
}

int SubmitPage(const std::string& printer, const PrintPage& page) {
  if (page.document.empty()) return kLabelsPrintFailed;
  // A custom page of the label's size: PPD drivers take it as PageSize (their nearest size
  // or a custom one), driverless queues as media.
  char size[64];
  snprintf(size, sizeof size, "Custom.%gx%g", page.width_points, page.height_points);
  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption("PageSize", size, count, &options);

  int result = kLabelsPrintFailed;
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), "Label", count, options);
  // cupsLastError describes the latest request, so it is read before any other CUPS call.
  if (job <= 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) result = kLabelsNoSuchPrinter;
  if (job > 0) {
    const char* format =
        page.format == PageFormat::kCupsRaster ? "application/vnd.cups-raster" : CUPS_FORMAT_PDF;
    // The steps must run in this order, and the first failure skips the rest; the final 1 marks
    // this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, "Label", format, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, page.document.data(), page.document.size()) ==
            HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) == IPP_STATUS_OK) {
      result = kLabelsOk;
    } else {
      // The job already exists by now, so it is cancelled rather than left in the queue without a
      // complete document.
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    }
  }
  cupsFreeOptions(count, options);
  return result;
}

}  // namespace labels
