// Text through GDI: the font text is read as on Linux, "Family [Style...] Size" with the size
// in points ("DejaVu Sans Bold 10"), and becomes a GDI font of that face, weight and slant
// whose em is the size at the image's resolution. Letters are drawn without smoothing, and
// the object's box is the ink of its letters, so a measured text lands with its drawn dots
// exactly where the caller placed the box.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "labelsvc/labels/dot_canvas_windows.h"
#include "labelsvc/labels/utf16_windows.h"

namespace labels {
namespace {

constexpr const char* kDefaultFont = "DejaVu Sans 10";
constexpr double kDefaultPoints = 10;

struct FontChoice {
  std::wstring face;
  int weight = FW_NORMAL;
  bool italic = false;
  double points = kDefaultPoints;
};

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The weight a style word names; 0 when it names none.
int WeightWord(std::string_view word) {
  static constexpr struct {
    const char* word;
    int weight;
  } kWeights[] = {{"Thin", FW_THIN},      {"Ultra-Light", FW_ULTRALIGHT},
                  {"Light", FW_LIGHT},    {"Book", FW_NORMAL},
                  {"Regular", FW_NORMAL}, {"Normal", FW_NORMAL},
                  {"Medium", FW_MEDIUM},  {"Semi-Bold", FW_SEMIBOLD},
                  {"Bold", FW_BOLD},      {"Ultra-Bold", FW_ULTRABOLD},
                  {"Heavy", FW_HEAVY},    {"Black", FW_BLACK}};
  for (const auto& w : kWeights)
    if (SameWord(word, w.word)) return w.weight;
  return 0;
}

// The words after the family, read from the end as pango does: a size, then style words.
FontChoice ReadFont(std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos) text = kDefaultFont;
  std::vector<std::string_view> words;
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(" ,", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  FontChoice font;
  if (!words.empty()) {
    const std::string last(words.back());
    char* end = nullptr;
    const double points = std::strtod(last.c_str(), &end);
    if (end != last.c_str() && *end == '\0' && points > 0) {
      font.points = points;
      words.pop_back();
    }
  }
  while (words.size() > 1) {
    if (const int weight = WeightWord(words.back()); weight != 0) {
      font.weight = weight;
    } else if (SameWord(words.back(), "Italic") || SameWord(words.back(), "Oblique")) {
      font.italic = true;
    } else {
      break;
    }
    words.pop_back();
  }
  std::string face;
  for (std::string_view word : words) {
    if (!face.empty()) face += ' ';
    face.append(word);
  }
  if (!face.empty() && face.back() == ',') face.pop_back();
  font.face = Utf16(face.empty() ? "DejaVu Sans" : face);
  return font;
}

struct FontHandle {
  HFONT font;
  ~FontHandle() {
    if (font != nullptr) DeleteObject(font);
  }
};

}  // namespace

DotMask TextMask(const std::string& font_text, const std::string& text, double dpi) {
  DotMask mask;
  const std::wstring wide = Utf16(text);
  if (wide.empty()) return mask;
  const FontChoice choice = ReadFont(font_text);
  const int em = std::max(1, static_cast<int>(std::lround(choice.points * dpi / 72)));
  FontHandle font{CreateFontW(-em, 0, 0, 0, choice.weight, choice.italic, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                              NONANTIALIASED_QUALITY, DEFAULT_PITCH, choice.face.c_str())};
  if (font.font == nullptr) return mask;

  // Measured first, then drawn with an em of room on every side for overhangs.
  DotImage probe(1, 1);
  if (!probe.ok()) return mask;
  HGDIOBJ old = SelectObject(probe.dc(), font.font);
  SIZE size{};
  GetTextExtentPoint32W(probe.dc(), wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(probe.dc(), old);
  if (size.cx <= 0 || size.cy <= 0) return mask;
  const int64_t area = (int64_t{size.cx} + 2 * em) * (int64_t{size.cy} + 2 * em);
  if (area > (int64_t{1} << 26)) return mask;  // past any label

  DotImage scratch(size.cx + 2 * em, size.cy + 2 * em);
  if (!scratch.ok()) return mask;
  old = SelectObject(scratch.dc(), font.font);
  SetBkMode(scratch.dc(), TRANSPARENT);
  SetTextColor(scratch.dc(), RGB(0, 0, 0));
  SetTextAlign(scratch.dc(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(scratch.dc(), em, em, wide.c_str(), static_cast<int>(wide.size()));
  GdiFlush();
  SelectObject(scratch.dc(), old);

  const int w = scratch.width(), h = scratch.height();
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = scratch.pixels() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      if ((row[x] & 0x00FFFFFF) == 0x00FFFFFF) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return mask;
  mask.width = right - left + 1;
  mask.height = bottom - top + 1;
  mask.dots.resize(static_cast<size_t>(mask.width) * mask.height);
  for (int y = 0; y < mask.height; ++y) {
    const uint32_t* row = scratch.pixels() + static_cast<size_t>(y + top) * w + left;
    for (int x = 0; x < mask.width; ++x)
      mask.dots[static_cast<size_t>(y) * mask.width + x] = (row[x] & 0x00FFFFFF) != 0x00FFFFFF;
  }
  return mask;
}

void PaintTextDots(const DotCanvas& canvas, const LabelObject& object, const TextObject& text) {
  const DotMask mask = TextMask(text.font, text.text, canvas.dpi);
  const LabelsRect& p = object.position;
  const int x = canvas.Dots(p.x), y = canvas.Dots(p.y);
  const bool turned = object.angle == 90 || object.angle == 270;
  // A background colour (top byte 0) fills the object's box: the measured box when the
  // caller gave one, else the text's own box; it lies where the turned text does.
  if ((text.background >> 24) == 0) {
    const int ink_width = turned ? mask.height : mask.width;
    const int ink_height = turned ? mask.width : mask.height;
    const int box_width =
        p.width > 0 && p.width < kUnboundedTwips ? canvas.Dots(p.width) : ink_width;
    const int box_height =
        p.height > 0 && p.height < kUnboundedTwips ? canvas.Dots(p.height) : ink_height;
    // The box is anchored at the corner the unturned text starts from.
    int bx = x, by = y;
    if (object.angle == 90) by = y + ink_height - box_height;
    if (object.angle == 180) bx = x + ink_width - box_width, by = y + ink_height - box_height;
    if (object.angle == 270) bx = x + ink_width - box_width;
    canvas.Fill(bx, by, bx + box_width, by + box_height, text.background);
  }
  if (!mask.dots.empty()) canvas.Paint(mask, x, y, object.angle, text.foreground);
}

}  // namespace labels
