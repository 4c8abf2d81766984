// DrawLabel's memory of its last drawing must give the pixels a full drawing gives, for
// every kind of object, turned, overlapping the origin, hanging off the paper, deleted, and
// on targets that are not black.
#include "labelsvc/labels/drawing_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "labelsvc/labels/label_renderer.h"
#include "tests/picture_files.h"
#include "tests/test_paths.h"

namespace {

using labels::DrawingCache;
using labels::Label;

constexpr int kSize = 2000;

// A target of kSize x kSize pixels whose every pixel starts as `background`.
struct Target {
  explicit Target(uint32_t background = 0, int stride_pixels = kSize)
      : pixels(static_cast<std::size_t>(stride_pixels) * kSize, background),
        target{pixels.data(), kSize, kSize, stride_pixels * 4} {}
  std::vector<uint32_t> pixels;
  LabelsDrawTarget target;
};

// What RenderLabel, drawing every object, puts on a target of that background.
Target FullDrawing(const Label& label, uint32_t background, int stride_pixels = kSize) {
  Target full(background, stride_pixels);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(full.pixels.data()),
                                          CAIRO_FORMAT_RGB24, kSize, kSize, stride_pixels * 4);
  cairo_t* cr = cairo_create(surface);
  labels::RenderLabel(cr, label, labels::ScreenDpiFor(label.stock(), kSize, kSize));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return full;
}

// Draws through `cache` and compares with the full drawing, pixel for pixel.
void ExpectFullDrawing(DrawingCache& cache, const Label& label, uint32_t background,
                       const std::string& step, int stride_pixels = kSize) {
  Target drawn(background, stride_pixels);
  cache.Draw(label, labels::ScreenDpiFor(label.stock(), kSize, kSize), drawn.target);
  const Target full = FullDrawing(label, background, stride_pixels);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
    differing += drawn.pixels[i] != full.pixels[i];
  EXPECT_EQ(differing, 0u) << step;
}

intptr_t Last(const Label& label) { return label.objects().back().handle; }

struct Objects {
  LabelsTextRecord text{};
  LabelsTextRef text_ref{&text, 0};
  LabelsBarcodeRecord barcode{};
  LabelsLineRecord line{1900, 1, 3, 0};
  LabelsRectangleRecord rectangle{0, 2, {0, 0}};
  LabelsGraphicRecord graphic{};

  explicit Objects(const std::string& picture) {
    text.text = "Turned 12,50";
    std::strcpy(text.font, "DejaVu Sans 12");
    text.flags = 0x80000000;
    text.background = 0x10000000;
    std::strcpy(barcode.text, "4006381333931");
    barcode.text_position = 2;
    barcode.type = 10;
    barcode.bar_width_step = 1;
    picture.copy(graphic.path, sizeof graphic.path - 1);
  }
};

// The service's measurement pattern: draw, add a temporary object at the origin, draw,
// delete it, add the real object; with every kind of object, some overlapping the
// origin, one hanging off the paper's right edge.
void MeasureEveryKind(DrawingCache& cache, uint32_t background) {
  TempDir pictures;
  WriteFileOrDie(pictures.File("p.png"), EncodePng(TestPixels::FromRows({"10a0", "0m1z"})));
  Objects o(pictures.File("p.png"));
  Label label({"30374 Appointment Card", true, 5040, 2880});
  struct Step {
    const char* kind;
    LabelsRect position;
    int angle;
    const void* record;
    uint32_t foreground, text_background;
  };
  const Step steps[] = {
      {"TEXT", {0, 0, 100000, 100000}, 90, &o.text_ref, 0, 0x10000000},
      {"TEXT", {20, 10, 100000, 100000}, 270, &o.text_ref, 0xFFFFFF, 0},  // inverse, at the origin
      {"BARCODE", {1500, 300, 100000, 900}, 90, &o.barcode, 0, 0},
      {"RECTANGLE", {100, 100, 3000, 1500}, 0, &o.rectangle, 0, 0},
      {"LINE", {4000, 100, 1, 1}, 0, &o.line, 0, 0},
      {"GRAPHIC", {3000, 2000, 400, 200}, 0, &o.graphic, 0, 0},
      {"TEXT", {4900, 1000, 100000, 100000}, 0, &o.text_ref, 0, 0x10000000},  // off the edge
      {"TEXT", {2000, 2000, 100000, 100000}, 180, &o.text_ref, 0, 0x10000000},
  };
  ExpectFullDrawing(cache, label, background, "empty label");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    const std::string at = "step " + std::to_string(i);
    ExpectFullDrawing(cache, label, background, at + " before");
    o.text.foreground = 0xFF0000;
    o.text.background = 0x10000000;
    ASSERT_EQ(label.Add(s.kind, "Temp123", {0, 0, s.position.width, s.position.height}, s.angle,
                        s.record),
              kLabelsOk);
    ExpectFullDrawing(cache, label, background, at + " with the temporary object");
    ASSERT_EQ(label.Remove(Last(label)), kLabelsOk);
    o.text.foreground = s.foreground;
    o.text.background = s.text_background;
    ASSERT_EQ(label.Add(s.kind, "real", s.position, s.angle, s.record), kLabelsOk);
  }
  ExpectFullDrawing(cache, label, background, "complete label");
  // An object deleted from the middle, and the same label on a target of another row length.
  ASSERT_EQ(label.Remove(label.objects()[2].handle), kLabelsOk);
  ExpectFullDrawing(cache, label, background, "after a deletion");
  ExpectFullDrawing(cache, label, background, "another row length", kSize + 3);
}

TEST(DrawingCacheTest, DrawsThePixelsOfAFullDrawingOnBlackTargets) {
  DrawingCache cache;
  MeasureEveryKind(cache, 0);
}

TEST(DrawingCacheTest, DrawsThePixelsOfAFullDrawingOnTargetsThatAreNotBlack) {
  DrawingCache cache;
  MeasureEveryKind(cache, 0xFF123456);
}

TEST(DrawingCacheTest, ATargetBlackOnlyWhenTheCacheWasMadeGetsTheFullDrawing) {
  // An object off the paper composites over whatever the target holds there: a cached
  // drawing made on black must not stand in for it on a grey target.
  LabelsTextRecord text{};
  text.text = "Off the edge";
  std::strcpy(text.font, "DejaVu Sans 20");
  text.background = 0x10000000;
  const LabelsTextRef ref{&text, 0};
  Label label({"30346 1/2 in x 1-7/8 in", true, 2700, 720});
  ASSERT_EQ(label.Add("TEXT", "edge", {2500, 100, 100000, 100000}, 0, &ref), kLabelsOk);
  ASSERT_EQ(label.Add("TEXT", "last", {100, 100, 100000, 100000}, 0, &ref), kLabelsOk);
  DrawingCache cache;
  ExpectFullDrawing(cache, label, 0, "black");
  ExpectFullDrawing(cache, label, 0xFF808080, "grey");
  ExpectFullDrawing(cache, label, 0, "black again");
}

TEST(DrawingCacheTest, ALabelMeasuredObjectByObjectPaintsOnlyTheNewObjects) {
  LabelsTextRecord text{};
  text.text = "Turned";
  text.background = 0x10000000;
  const LabelsTextRef ref{&text, 0};
  Label label({"30374 Appointment Card", true, 5040, 2880});
  DrawingCache cache;
  Target target;
  const double dpi = labels::ScreenDpiFor(label.stock(), kSize, kSize);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(label.Add("TEXT", "t", {100 + 90 * i, 1000, 100000, 100000}, 90, &ref), kLabelsOk);
    ASSERT_EQ(label.Add("TEXT", "Temp123", {0, 0, 100000, 100000}, 90, &ref), kLabelsOk);
    std::fill(target.pixels.begin(), target.pixels.end(), 0);
    cache.Draw(label, dpi, target.target);
    // The text added since the last drawing and the temporary one, never the earlier ones.
    if (i > 0) {
      EXPECT_EQ(cache.objects_painted(), 2u) << i;
    }
    ASSERT_EQ(label.Remove(Last(label)), kLabelsOk);
  }
}

}  // namespace
