// The Windows drawing of a label: every object is painted into a 32-bit top-down pixel image
// (a GDI DIB section) at one resolution, whole dots only, and the finished image is copied to
// the caller's device context or the printer's page. GDI rasterises the text; rotation by
// quarter turns is done on dots, so a turned object lands exactly where its box says on any
// device, and a printer driver never has to turn or clip anything.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "labelsvc/labels/label_model.h"

namespace labels {

/// Owns a memory device context with a 32-bit top-down DIB section selected into it.
class DotImage {
 public:
  /// An image of `width` x `height` dots, all white; !ok() when GDI refuses it.
  DotImage(int width, int height);
  DotImage(const DotImage&) = delete;
  DotImage& operator=(const DotImage&) = delete;
  ~DotImage();

  [[nodiscard]] bool ok() const { return pixels_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  /// Pixels 0x00RRGGBB, row after row, `width` per row.
  uint32_t* pixels() const { return pixels_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

/// Dots set where a content prints, in the content's own unturned frame.
struct DotMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;  // row after row; nonzero = ink
};

/// The label's image being painted, at `dpi` dots per inch.
struct DotCanvas {
  DotImage* image;
  double dpi;

  /// Twips to whole dots (rounded).
  [[nodiscard]] int Dots(double twips) const;
  /// Fills the device rectangle [x0, x1) x [y0, y1) (clipped) with a 0x00BBGGRR colour.
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) const;
  /// Paints `mask` in `colour`, turned counter-clockwise by `angle`, with its turned box's
  /// top-left corner at the dot (x, y).
  void Paint(const DotMask& mask, int x, int y, int angle, uint32_t colour) const;
};

/// Draws `label` white with its objects into a new image at `dpi`; !ok() when it cannot.
void RenderLabelDots(const Label& label, double dpi, DotImage* image);

/// The image size in dots of `label` at `dpi`.
int LabelDotsWide(const Label& label, double dpi);
int LabelDotsHigh(const Label& label, double dpi);

/// Text of `text` rasterised by GDI at `dpi`, cut to the ink of its letters; empty when
/// nothing prints. `font` is a font text as Fonts.ini holds it ("DejaVu Sans Bold 10").
DotMask TextMask(const std::string& font, const std::string& text, double dpi);

void PaintTextDots(const DotCanvas& canvas, const LabelObject& object, const TextObject& text);
void PaintBarcodeDots(const DotCanvas& canvas, const LabelObject& object,
                      const BarcodeObject& barcode);
void PaintGraphicDots(const DotCanvas& canvas, const LabelObject& object,
                      const GraphicObject& graphic);
void PaintRectangleDots(const DotCanvas& canvas, const LabelObject& object,
                        const RectangleObject& rectangle);
void PaintLineDots(const DotCanvas& canvas, const LabelObject& object, const LineObject& line);

/// Line thickness in twips of a width class (1..5; others clamp).
double WidthClassTwips(uint32_t width_class);

}  // namespace labels
