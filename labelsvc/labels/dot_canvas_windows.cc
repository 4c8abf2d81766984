/*
 * Draws a label into a 32-bit memory bitmap, one pixel to a printer dot. RenderLabelDots walks the
 * label's objects and sends each to the painter for its content, which converts twips to dots
 * through the canvas and then fills boxes or paints a mask of dots. Both ways of drawing clip to
 * the image, so objects may reach past the label's edge.
 */
#include "labelsvc/labels/dot_canvas_windows.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "labelsvc/labels/top_down_dib_windows.h"

namespace labels {

namespace {

constexpr double kTwipsPerInch = 1440;

// Swaps red and blue: 0x000000FF, red as a COLORREF, becomes 0x00FF0000.
uint32_t PixelOf(uint32_t colour) {  // 0x00BBGGRR to the DIB's 0x00RRGGBB
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace

DotImage::DotImage(int width, int height) : width_(width), height_(height) {
  // Each failed step returns early, and the destructor releases only what had been made by then.
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info = TopDownDibInfo(width, height);
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ == nullptr || bits == nullptr) return;
  previous_ = SelectObject(dc_, bitmap_);
  pixels_ = static_cast<uint32_t*>(bits);
  // The label starts white, so the painters need to set only their own dots.
  std::fill(pixels_, pixels_ + static_cast<size_t>(width) * height, 0x00FFFFFFu);
}

DotImage::~DotImage() {
  // GDI does not delete a bitmap properly while it is selected into a context, so the old one goes
  // back first.
  if (previous_ != nullptr) SelectObject(dc_, previous_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (dc_ != nullptr) DeleteDC(dc_);
}

// Rounds to the nearest dot: at 300 dpi, 14 twips are 2.92 dots and give 3. A small size can give
// 0, so callers that need a visible mark raise it to 1.
int DotCanvas::Dots(double twips) const {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

// The box is half-open: column x1 and row y1 are not filled, so boxes that share an edge do not
// overlap.
void DotCanvas::Fill(int x0, int y0, int x1, int y1, uint32_t colour) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image->width());
  y1 = std::min(y1, image->height());
  const uint32_t pixel = PixelOf(colour);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = image->pixels() + static_cast<size_t>(y) * image->width();
    // Clipping can leave x1 below x0, as with a box wholly left of the image; the max makes that
    // an empty range, not a reversed one.
    std::fill(row + x0, row + std::max(x0, x1), pixel);
  }
}

// The point (x, y) is the top left corner of the box after turning, whatever the angle. Dots that
// are 0 in the mask leave the image as it was.
void DotCanvas::Paint(const DotMask& mask, int x, int y, int angle, uint32_t colour) const {
  const uint32_t pixel = PixelOf(colour);
  const bool turned = angle == 90 || angle == 270;
  const int box_width = turned ? mask.height : mask.width;
  const int box_height = turned ? mask.width : mask.height;
  for (int v = 0; v < mask.height; ++v) {
    for (int u = 0; u < mask.width; ++u) {
      if (mask.dots[static_cast<size_t>(v) * mask.width + u] == 0) continue;
      // Where the content's dot (u, v) lands once turned counter-clockwise in its box.
      int bx = u, by = v;
      // For a mask 3 wide and 2 high at 90 degrees the box is 2 wide and 3 high: dot (0, 0) lands
      // at (0, 2) and dot (2, 0) at (0, 0), so text reads upwards.
      switch (angle) {
        case 90: bx = v, by = box_height - 1 - u; break;
        case 180: bx = box_width - 1 - u, by = box_height - 1 - v; break;
        case 270: bx = box_width - 1 - v, by = u; break;
        default: break;
      }
      const int dx = x + bx, dy = y + by;
      if (dx < 0 || dy < 0 || dx >= image->width() || dy >= image->height()) continue;
      image->pixels()[static_cast<size_t>(dy) * image->width() + dx] = pixel;
    }
  }
}

double WidthClassTwips(uint32_t width_class) {
  static constexpr double kTwips[] = {15, 30, 50, 80, 120};
  // Classes outside 1 to 5 take the nearest one: 0 gives 15 twips and 9 gives 120. This also keeps
  // the index inside the table.
  width_class = std::clamp<uint32_t>(width_class, 1, 5);
  return kTwips[width_class - 1];
}

int LabelDotsWide(const Label& label, double dpi) {
  // At least one dot, so that a bitmap can be made even for a tiny stock; 5020 twips at 300 dpi
  // give 1046.
  return std::max(1,
                  static_cast<int>(std::lround(label.stock().width_twips * dpi / kTwipsPerInch)));
}

int LabelDotsHigh(const Label& label, double dpi) {
  return std::max(1,
                  static_cast<int>(std::lround(label.stock().height_twips * dpi / kTwipsPerInch)));
}

void RenderLabelDots(const Label& label, double dpi, DotImage* image) {
  if (!image->ok()) return;
  const DotCanvas canvas{image, dpi};
  // Objects are painted in list order, so a later one covers an earlier one where they overlap.
  for (const LabelObject& object : label.objects()) {
    std::visit(
        [&](const auto& content) {
          using T = std::decay_t<decltype(content)>;
          // The branches must be constexpr: each painter takes one content type, and a plain if
          // would have to compile every call for every type.
          if constexpr (std::is_same_v<T, TextObject>) PaintTextDots(canvas, object, content);
          if constexpr (std::is_same_v<T, BarcodeObject>) PaintBarcodeDots(canvas, object, content);
          if constexpr (std::is_same_v<T, RectangleObject>)
            PaintRectangleDots(canvas, object, content);
          if constexpr (std::is_same_v<T, LineObject>) PaintLineDots(canvas, object, content);
          if constexpr (std::is_same_v<T, GraphicObject>) PaintGraphicDots(canvas, object, content);
        },
        object.content);
  }
  // GDI may batch its drawing calls, so they are flushed before the caller reads the pixels
  // directly.
  GdiFlush();
}

void PaintRectangleDots(const DotCanvas& canvas, const LabelObject& object,
                        const RectangleObject& rectangle) {
  const LabelsRect& p = object.position;
  if (p.width <= 0 || p.height <= 0) return;
  const int x0 = canvas.Dots(p.x), y0 = canvas.Dots(p.y);
  // The far edges are rounded from the summed position, not from a rounded width, so boxes that
  // touch in twips also touch in dots.
  const int x1 = canvas.Dots(static_cast<double>(p.x) + p.width),
            y1 = canvas.Dots(static_cast<double>(p.y) + p.height);
  if (rectangle.record.fill != 0) {
    canvas.Fill(x0, y0, x1, y1, 0);
    return;
  }
  // The outline lies inside the box and never more than fills it.
  const double t =
      std::min({WidthClassTwips(rectangle.record.width_class), p.width / 2.0, p.height / 2.0});
  const int td = std::max(1, canvas.Dots(t));
  canvas.Fill(x0, y0, x1, y0 + td, 0);
  canvas.Fill(x0, y1 - td, x1, y1, 0);
  canvas.Fill(x0, y0, x0 + td, y1, 0);
  canvas.Fill(x1 - td, y0, x1, y1, 0);
}

void PaintLineDots(const DotCanvas& canvas, const LabelObject& object, const LineObject& line) {
  const LabelsRect& p = object.position;
  // The line grows right or down from its position, so thickness is not centred on it. It is at
  // least one dot thick, but a length that rounds to 0 draws nothing.
  const int thickness = std::max(1, canvas.Dots(WidthClassTwips(line.record.width_class)));
  const int length = canvas.Dots(line.record.length);
  const int x = canvas.Dots(p.x), y = canvas.Dots(p.y);
  if (line.record.vertical != 0) {
    canvas.Fill(x, y, x + thickness, y + length, 0);
  } else {
    canvas.Fill(x, y, x + length, y + thickness, 0);
  }
}

}  // namespace labels
