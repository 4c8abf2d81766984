#include "labelsvc/labels/print_job.h"

#include <cairo-pdf.h>
#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "labelsvc/labels/label_renderer.h"

namespace labels {
namespace {

constexpr int kFallbackDpi = 300;
constexpr double kTwipsPerPoint = 20;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PrintPage RenderPrintPage(const Label& label, int dpi, int copies) {
  const StockDefinition& stock = label.stock();
  const bool turned = stock.landscape;
  const double page_width = turned ? stock.height_twips : stock.width_twips;
  const double page_height = turned ? stock.width_twips : stock.height_twips;
  const int pixel_width = std::max(1, static_cast<int>(std::lround(page_width * dpi / 1440)));
  const int pixel_height = std::max(1, static_cast<int>(std::lround(page_height * dpi / 1440)));

  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixel_width, pixel_height));
  {
    Context cr(cairo_create(image.get()));
    if (turned) {  // the label's top edge runs along the page's right edge
      cairo_translate(cr.get(), pixel_width, 0);
      cairo_rotate(cr.get(), M_PI / 2);
    }
    RenderLabel(cr.get(), label, dpi);
  }
  cairo_surface_flush(image.get());

  PrintPage page;
  page.width_points = page_width / kTwipsPerPoint;
  page.height_points = page_height / kTwipsPerPoint;
  Surface pdf(cairo_pdf_surface_create_for_stream(AppendBytes, &page.pdf, page.width_points,
                                                  page.height_points));
  {
    Context cr(cairo_create(pdf.get()));
    cairo_scale(cr.get(), 72.0 / dpi, 72.0 / dpi);
    for (int copy = 0; copy < std::max(1, copies); ++copy) {  // the image is embedded once
      cairo_set_source_surface(cr.get(), image.get(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
      cairo_paint(cr.get());
      cairo_show_page(cr.get());
    }
  }
  cairo_surface_finish(pdf.get());
  if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS) page.pdf.clear();
  return page;
}

bool SaveLabelPng(const Label& label, int dpi, const std::string& path) {
  const StockDefinition& stock = label.stock();
  Surface image(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, std::max(1, static_cast<int>(std::lround(stock.width_twips * dpi / 1440.0))),
      std::max(1, static_cast<int>(std::lround(stock.height_twips * dpi / 1440.0)))));
  {
    Context cr(cairo_create(image.get()));
    RenderLabel(cr.get(), label, dpi);
  }
  return cairo_surface_write_to_png(image.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

int PrinterResolution(const std::string& printer) {
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", printer.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-resolution-default");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int dpi = kFallbackDpi;
  if (response != nullptr) {
    ipp_attribute_t* attr =
        ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION);
    if (attr != nullptr) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = ippGetResolution(attr, 0, &y, &units);
      if (x > 0) dpi = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(x * 2.54)) : x;
    }
    ippDelete(response);
  }
  return dpi;
}

int SubmitPage(const std::string& printer, const PrintPage& page) {
  if (page.pdf.empty()) return kLabelsPrintFailed;
  // A custom page of the label's size: PPD drivers take it as PageSize (their nearest size
  // or a custom one), driverless queues as media.
  char size[64];
  snprintf(size, sizeof size, "Custom.%gx%g", page.width_points, page.height_points);
  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption("PageSize", size, count, &options);

  int result = kLabelsPrintFailed;
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), "Label", count, options);
  if (job <= 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) result = kLabelsNoSuchPrinter;
  if (job > 0) {
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, "Label", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, page.pdf.data(), page.pdf.size()) ==
            HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) == IPP_STATUS_OK) {
      result = kLabelsOk;
    } else {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    }
  }
  cupsFreeOptions(count, options);
  return result;
}

}  // namespace labels
