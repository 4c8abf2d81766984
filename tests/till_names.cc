#include "tests/till_names.h"

#include <algorithm>
#include <filesystem>

#include "tests/windows_target.h"

namespace {

constexpr std::size_t kLongFolder = 240;

}  // namespace

const std::vector<std::string>& TillFileNames() {
  static const std::vector<std::string> names = {
      // Latin with accents, Cyrillic, Greek, CJK.
      "gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC.txt",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.bin",
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
      // Reserved for devices by Windows, bare or with an extension, in any case.
      "CON",
      "con.txt",
      "NUL",
      "nul.txt",
      "AUX.bin",
      "Prn",
      "COM1",
      "com9.dat",
      "LPT1.txt",
      // Trailing dots and spaces, which Windows' own path rules drop.
      "x.",
      "x ",
      "y. .",
      // 250 characters: with its folder longer than MAX_PATH.
      std::string(246, 'n') + ".txt",
  };
  return names;
}

std::string VerbatimFormOf(const std::string& path) {
  if (!TestingWindowsPrograms()) return path;
  std::string windows = "\\\\?\\Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string MakeLongFolder(const std::string& base) {
  std::string folder = base;
  while (folder.size() + 1 < kLongFolder) {
    folder += "/" + std::string(std::min<std::size_t>(100, kLongFolder - folder.size() - 1), 'd');
  }
  std::filesystem::create_directories(folder);
  return folder;
}
