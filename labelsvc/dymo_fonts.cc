/*
 * Turns a template's font into the text handed to the label library, by an ini lookup or a cut
 * copy.
 */
#include "labelsvc/dymo_fonts.h"

#include "foundation/ini_profile.h"

ResultCode ResolveDymoFont(const std::string& ini_path, std::string_view font, uint32_t scale_x,
                           std::string* font_text) {
  font_text->clear();
  if (font.empty() || font.front() < '0' || font.front() > '9') {
    *font_text = std::string(font.substr(0, kDymoFontTextLimit));
    return kSuccess;
  }
  // At scale_x 2 the fonts "3" and "34" both read key "13".
  const std::string key = scale_x == 2 ? std::string("1") + font.front() : std::string(font);
  *font_text = GetProfileString(ini_path, "Fonts", key, "").substr(0, kDymoFontTextLimit);
  return font_text->empty() ? kDymoFontMissing : kSuccess;
}
