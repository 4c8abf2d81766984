#include "labelsvc/dymo_measure.h"

#include <gtest/gtest.h>

namespace {

struct Rect {
  int x, y, w, h;
  uint32_t colour;
};

// Draws a label of `label` pixels (white) and the given rectangles, like the library does.
DymoMeasurement::DrawFunction Painter(const Rect* label, const std::vector<Rect>* objects) {
  return [label, objects](LabelsDrawContext target) {
    auto fill = [&](const Rect& r) {
      for (int y = r.y; y < r.y + r.h && y < target->height; ++y) {
        for (int x = r.x; x < r.x + r.w && x < target->width; ++x) {
          target->pixels[y * (target->stride_bytes / 4) + x] = r.colour;
        }
      }
    };
    fill(*label);
    for (const Rect& r : *objects) fill(r);
  };
}

TEST(DymoMeasureTest, SumsTheChangedBoxAndConvertsToTwips) {
  const Rect label{0, 0, 540, 144, 0xFFFFFFFF};
  std::vector<Rect> objects = {{300, 100, 20, 20, 0xFF000000}};  // an earlier object
  DymoMeasurement measurement(Painter(&label, &objects));

  measurement.MeasureLabel();
  EXPECT_EQ(measurement.label_pixel_width(), 540u);
  EXPECT_EQ(measurement.label_pixel_height(), 144u);
  // The temporary object changes columns 2..51 and rows 3..12.
  objects.push_back({2, 3, 50, 10, 0xFFFF0000});
  uint32_t w = 99, h = 99;
  measurement.MeasureObject(2700, 720, &w, &h);
  // 54 x 16 pixels: 51 + 2 + 1 by 12 + 3 + 1; 2700 twips over 540 pixels is 5 per pixel.
  EXPECT_EQ(w, 54u * 2700 / 540);
  EXPECT_EQ(w, 270u);
  EXPECT_EQ(h, 16u * 720 / 144);
}

TEST(DymoMeasureTest, AnUnchangedLabelMeasuresOnePixel) {
  const Rect label{0, 0, 540, 144, 0xFFFFFFFF};
  std::vector<Rect> objects;
  DymoMeasurement measurement(Painter(&label, &objects));
  measurement.MeasureLabel();
  uint32_t w = 0, h = 0;
  measurement.MeasureObject(2700, 720, &w, &h);
  EXPECT_EQ(w, 2700u / 540);
  EXPECT_EQ(h, 720u / 144);
}

TEST(DymoMeasureTest, ObjectInTheFirstRowOnlyCountsAsNoBottom) {
  // The bottom search stops at row 1, so a change in row 0 alone leaves bottom 0 and the
  // columns are searched over row 0 only.
  const Rect label{0, 0, 100, 100, 0xFFFFFFFF};
  std::vector<Rect> objects;
  DymoMeasurement measurement(Painter(&label, &objects));
  measurement.MeasureLabel();
  objects.push_back({10, 0, 5, 1, 0xFF000000});
  uint32_t w = 0, h = 0;
  measurement.MeasureObject(1000, 1000, &w, &h);
  EXPECT_EQ(w, (14u + 10 + 1) * 10);
  EXPECT_EQ(h, 1u * 10);
}

TEST(DymoMeasureTest, ALabelFillingTheBufferKeepsThePreviousSize) {
  Rect label{0, 0, 400, 200, 0xFFFFFFFF};
  std::vector<Rect> objects;
  DymoMeasurement measurement(Painter(&label, &objects));
  uint32_t w = 0, h = 0;
  // Before any measurement of a drawn label the pixel size is 0: the size is 0 x 0.
  label = {0, 0, 0, 0, 0};
  measurement.MeasureLabel();
  measurement.MeasureObject(1000, 1000, &w, &h);
  EXPECT_EQ(measurement.label_pixel_width(), 0u);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);

  label = {0, 0, 400, 200, 0xFFFFFFFF};
  measurement.MeasureLabel();
  measurement.MeasureObject(2000, 1000, &w, &h);
  label = {0, 0, 2000, 300, 0xFFFFFFFF};  // as wide as the buffer
  measurement.MeasureLabel();
  EXPECT_EQ(measurement.label_pixel_width(), 400u);
  EXPECT_EQ(measurement.label_pixel_height(), 300u);
  measurement.MeasureObject(2000, 1000, &w, &h);
}

TEST(DymoMeasureTest, MeasureObjectWithoutMeasureLabelGivesZero) {
  const Rect label{0, 0, 10, 10, 0xFFFFFFFF};
  std::vector<Rect> objects;
  DymoMeasurement measurement(Painter(&label, &objects));
  uint32_t w = 5, h = 5;
  measurement.MeasureObject(100, 100, &w, &h);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
}

// One measurement object reused for a run of labels must measure each as a fresh one does:
// nothing drawn for one label may remain for the next, wherever it was drawn, and released
// buffers measure the same again.
TEST(DymoMeasureTest, AReusedMeasurementMeasuresLikeAFreshOne) {
  struct Step {
    Rect label;
    std::vector<Rect> before;  // objects already on the label
    Rect object;               // the temporary object
    bool release_after;
  };
  const Step steps[] = {
      // An object apart from the label, beyond a black column: not part of the label.
      {{0, 0, 300, 100, 0xFFFFFFFF}, {{500, 10, 20, 10, 0xFF00FF00}}, {0, 0, 10, 10, 1}, false},
      // A label reaching to that object's column would look wider if it had stayed.
      {{0, 0, 500, 100, 0xFFFFFFFF}, {}, {0, 0, 10, 10, 1}, false},
      {{0, 0, 600, 200, 0xFFFFFFFF}, {}, {0, 0, 10, 10, 1}, true},
      {{0, 0, 600, 200, 0xFFFFFFFF}, {}, {0, 0, 10, 10, 1}, false},
      // An object hanging off the label widens the compared area beyond the label's paper:
      // the larger label before must not show there as a change.
      {{0, 0, 300, 100, 0xFFFFFFFF}, {{290, 50, 100, 100, 0xFF000000}}, {3, 2, 10, 10, 1}, false},
  };
  Rect label{};
  std::vector<Rect> objects;
  DymoMeasurement reused(Painter(&label, &objects));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    uint32_t fresh_size[2] = {0, 0}, reused_size[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      label = step.label;
      objects = step.before;
      DymoMeasurement fresh(Painter(&label, &objects));
      DymoMeasurement& measurement = pass == 0 ? fresh : reused;
      uint32_t* size = pass == 0 ? fresh_size : reused_size;
      measurement.MeasureLabel();
      objects.push_back(step.object);
      measurement.MeasureObject(6000, 2000, &size[0], &size[1]);
    }
    EXPECT_EQ(reused_size[0], fresh_size[0]) << "step " << i;
    EXPECT_EQ(reused_size[1], fresh_size[1]) << "step " << i;
    EXPECT_NE(fresh_size[0], 0u) << "step " << i;
    if (step.release_after) reused.ReleaseBuffers();
  }
}

}  // namespace
