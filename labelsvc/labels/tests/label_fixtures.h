// Test helpers: a Labels.def in a temporary current folder, and a 2000 x 2000 black pixel
// buffer that the library draws into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "labelsvc/labels/labels_api.h"
#include "tests/test_paths.h"

namespace labels_test {

/// Makes a temporary folder current (restored on destruction) holding a Labels.def with one
/// stock, written the way the service writes it.
class StockFolder {
 public:
  StockFolder(const std::string& stock, const std::string& orientation, int width, int height);
  ~StockFolder();
  StockFolder(const StockFolder&) = delete;
  StockFolder& operator=(const StockFolder&) = delete;
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string previous_;
};

/// The Labels.def text for one stock.
std::string DefinitionText(const std::string& stock, const std::string& orientation, int width,
                           int height);

struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1 when empty
  bool empty() const { return left < 0; }
};

class Canvas {
 public:
  static constexpr int kSize = 2000;
  Canvas() : pixels_(kSize * kSize, 0) {}

  int Draw();  // DrawLabel into this buffer
  /// The colour 0xRRGGBB of a pixel (DrawLabel sets the top byte of what it paints).
  uint32_t at(int x, int y) const { return pixels_[y * kSize + x] & 0xFFFFFF; }
  uint32_t raw(int x, int y) const { return pixels_[y * kSize + x]; }
  /// The box of pixels darker than mid-grey within the first `width` x `height` pixels
  /// (the label's white area: the black outside it is not ink).
  Box DarkBox(int width, int height) const;
  /// Box of pixels differing from `other`.
  Box DiffBox(const Canvas& other) const;
  /// Writes the top-left `width` x `height` pixels as a PNG (for zbarimg and for eyes).
  void SavePng(const std::string& path, int width = kSize, int height = kSize) const;

 private:
  std::vector<uint32_t> pixels_;
};

/// Adds a text object with the given font and colours.
int AddText(const char* name, LabelsRect position, int angle, const char* text,
            const char* font = "DejaVu Sans 12", uint32_t foreground = 0,
            uint32_t background = 0x10000000);

/// Runs a command and returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace labels_test
