/*
 * Sets up and inspects label drawings for tests. A StockFolder writes the generated definition
 * text to Labels.def and makes that folder current, so it has to outlive the library calls that
 * look the file up there. AddText then adds objects through the library's API, and a Canvas
 * receives the drawing in its own pixel buffer, where boxes of dark or changed pixels can be
 * measured or the image saved.
 */
#include "labelsvc/labels/tests/label_fixtures.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/command_output.h"

namespace labels_test {

std::string DefinitionText(const std::string& stock, const std::string& orientation, int width,
                           int height) {
  // Text past 511 characters is cut off.
  char text[512];
  snprintf(text, sizeof text,
           "[LABELS]\r\naaa=%s\r\n\r\n[aaa]\r\nOrientation= %s\r\nWidth= %d\r\nHeight= %d\r\n"
           "StockType= Label\r\nDraw1 = RoundRect(0, 0, %d, %d, 270, 270), Action(Add)\r\n",
           stock.c_str(), orientation.c_str(), width, height, width, height);
  return text;
}

StockFolder::StockFolder(const std::string& stock, const std::string& orientation, int width,
                         int height) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
  WriteFileOrDie(dir_.File("Labels.def"), DefinitionText(stock, orientation, width, height));
  EXPECT_EQ(chdir(dir_.path().c_str()), 0);
}

// The old folder becomes current again before dir_ is destroyed, since members are destroyed after
// this body runs.
StockFolder::~StockFolder() {
  if (!previous_.empty()) {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
}

int Canvas::Draw() {
  // The last value is the bytes per row: 2000 pixels of four bytes, 8000.
  const LabelsDrawTarget target{pixels_.data(), kSize, kSize, kSize * 4};
  return DrawLabel(&target);
}

Box Canvas::DarkBox(int width, int height) const {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = at(x, y);
      const int brightness = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      // The channel sum is compared, not a weighted luma: 0x7F7F7F sums to 381 and counts as dark,
      // 0x808080 sums to 384 and does not.
      if (brightness >= 3 * 128) continue;
      // The first hit must seed all four edges, because min against the initial -1 would keep left
      // and top at -1.
      if (box.empty()) {
        box = {x, y, x, y};
      }
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

Box Canvas::DiffBox(const Canvas& other) const {
  Box box;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (at(x, y) == other.at(x, y)) continue;
      if (box.empty()) {
        box = {x, y, x, y};
      }
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

void Canvas::SavePng(const std::string& path, int width, int height) const {
  // The stride stays that of the full buffer, so a smaller width or height crops to the top-left
  // corner.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels_.data())), CAIRO_FORMAT_RGB24,
      width, height, kSize * 4);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

int AddText(const char* name, LabelsRect position, int angle, const char* text, const char* font,
            uint32_t foreground, uint32_t background) {
  LabelsTextRecord record{};
  record.text = text;
  // Copying one byte less than the field keeps the zeroed record's final terminator for long font
  // names.
  strncpy(record.font, font, sizeof record.font - 1);
  record.flags = angle == 90 || angle == 180 ? 0x80000002u : 0x80000000u;
  record.mode = angle == 180 ? 2 : 0;
  record.foreground = foreground;
  record.background = background;
  const LabelsTextRef ref{&record, 0};
  return AddObject("TEXT", name, position, angle, &ref);
}

std::string RunCommand(const std::string& command) { return CommandOutput(command); }

}  // namespace labels_test

// fontconfig keeps its font caches for the life of the process and never frees them; the
// leak checker of sanitizer builds would report them at every exit of a process that drew
// text. This hook (read only by LeakSanitizer) names them as expected.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
