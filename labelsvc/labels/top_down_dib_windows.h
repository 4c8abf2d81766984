// The pixel layout both the label library and the service's measurement read GDI bitmaps
// in: 32 bits per pixel, 0x00RRGGBB, rows top first.
#pragma once

#include <windows.h>

/// The header of a 32-bit top-down DIB of `width` x `height` pixels.
inline BITMAPINFO TopDownDibInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
