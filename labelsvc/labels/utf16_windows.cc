/*
 * Converts UTF-8 to UTF-16 in two system calls, one to measure and one to fill; empty input
 * returns early, because MultiByteToWideChar fails for a length of 0.
 */
#include "labelsvc/labels/utf16_windows.h"

#include <windows.h>

#include <algorithm>

namespace labels {

std::wstring Utf16(std::string_view text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  }
  return wide;
}

}  // namespace labels
