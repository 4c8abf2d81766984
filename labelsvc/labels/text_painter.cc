// Text through pango: the font text is a pango font description ("DejaVu Sans Bold 10"),
// its size in points. User space is twips, so sizes are scaled by 20 and pango's
// resolution is pinned to 72 (one point per unit before that scale).
#include <pango/pangocairo.h>

#include <memory>

#include "labelsvc/labels/object_painter.h"

namespace labels {
namespace {

constexpr const char* kDefaultFont = "DejaVu Sans 10";
constexpr double kTwipsPerPoint = 20;

struct GObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

std::unique_ptr<PangoFontDescription, FontDeleter> MakeFont(const std::string& text) {
  std::unique_ptr<PangoFontDescription, FontDeleter> font(
      pango_font_description_from_string(text.empty() ? kDefaultFont : text.c_str()));
  const int size = pango_font_description_get_size(font.get());
  const double points = size > 0 ? static_cast<double>(size) / PANGO_SCALE : 10.0;
  pango_font_description_set_absolute_size(font.get(), points * kTwipsPerPoint * PANGO_SCALE);
  return font;
}

}  // namespace

void PaintText(cairo_t* cr, const LabelObject& object, const TextObject& text) {
  // Unhinted metrics keep a text's size the same at screen and printer resolutions.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);

  std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  pango_cairo_context_set_resolution(context, 72);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout.get());

  const auto font = MakeFont(text.font);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.text.data(), static_cast<int>(text.text.size()));

  // The object's box is the ink of its letters, so that a measured text lands with its
  // drawn pixels exactly where the caller placed the box.
  PangoRectangle ink;
  pango_layout_get_extents(layout.get(), &ink, nullptr);
  const double width = static_cast<double>(ink.width) / PANGO_SCALE;
  const double height = static_cast<double>(ink.height) / PANGO_SCALE;

  const LabelsRect& p = object.position;
  PlaceTurned(cr, p.x, p.y, object.angle, width, height);

  // A background colour (top byte 0) fills the object's box: the measured box when the
  // caller gave one, else the text's own box.
  if ((text.background >> 24) == 0) {
    const bool turned = object.angle == 90 || object.angle == 270;
    double box_width = turned ? p.height : p.width;
    double box_height = turned ? p.width : p.height;
    if (box_width <= 0 || box_width >= kUnboundedTwips) box_width = width;
    if (box_height <= 0 || box_height >= kUnboundedTwips) box_height = height;
    SetColour(cr, text.background);
    cairo_rectangle(cr, 0, 0, box_width, box_height);
    cairo_fill(cr);
  }

  SetColour(cr, text.foreground);
  cairo_move_to(cr, -static_cast<double>(ink.x) / PANGO_SCALE,
                -static_cast<double>(ink.y) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout.get());
}

}  // namespace labels
