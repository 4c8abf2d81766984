/*
 * Reads a label template by plain text search, without building a tree. ReadLabelGeometry reads
 * the root first, because its unit is needed to convert the width and height. ReadLabelRoot also
 * yields the offset at which a TemplateWalker should start, and the attribute functions then work
 * on the element text that Next gives out. Values and elements are views into the caller's text,
 * which must outlive them.
 */
#include "labelsvc/template_walker.h"

#include <array>
#include <optional>
#include <string>

#include "labelsvc/result_codes.h"

namespace {
struct ElementStart {
  std::string_view start;
  ElementKind kind;
};

// The blank after each name is part of the match, so "<line " does not accept "<lines ".
constexpr std::array<ElementStart, 5> kElementStarts{{
    {"<text ", ElementKind::kText},
    {"<barcode ", ElementKind::kBarcode},
    {"<rect ", ElementKind::kRect},
    {"<line ", ElementKind::kLine},
    {"<pic ", ElementKind::kPic},
}};

constexpr std::string_view kElementEnd = "/>";

// Where the value of " <name>=\"" starts in `text`, or npos.
std::size_t FindValueStart(std::string_view text, std::string_view name) {
  // The leading blank keeps a search for "width" from matching inside a longer name such as
  // "linewidth". The 3 reserved characters are that blank, the equals sign and the quote.
  std::string needle;
  needle.reserve(name.size() + 3);
  needle += ' ';
  needle += name;
  needle += "=\"";
  std::size_t at = text.find(needle);
  return at == std::string_view::npos ? at : at + needle.size();
}

Attribute ValueToQuote(std::string_view text, std::size_t start) {
  std::size_t end = text.find('"', start);
  if (end == std::string_view::npos) return {AttributeState::kUnterminated, {}};
  return {AttributeState::kPresent, text.substr(start, end - start)};
}

// 210 / 211 when absent, 209 when unterminated.
ResultCode ReadRootLength(std::string_view root_tag, std::string_view name, ResultCode absent,
                          std::string_view* value) {
  Attribute attribute = FindAttribute(root_tag, name);
  if (attribute.state == AttributeState::kAbsent) return absent;
  if (attribute.state == AttributeState::kUnterminated) return labelsvc::kBadXml;
  *value = attribute.value;
  return kSuccess;
}
}  // namespace

ResultCode ReadLabelRoot(std::string_view text, LabelRoot* root) {
  Attribute unit = FindAttribute(text, "unit");
  if (unit.state == AttributeState::kAbsent) return labelsvc::kUnitAbsent;
  if (unit.state == AttributeState::kUnterminated) return labelsvc::kBadXml;
  std::optional<LabelUnit> parsed = ParseLabelUnit(unit.value);
  if (!parsed) return labelsvc::kUnitIncorrect;
  // Fields are stored as they are read, so after a failure the root may be partly filled and must
  // not be used.
  root->unit = *parsed;

  std::size_t tag_end = text.find('>');
  if (tag_end == std::string_view::npos) return labelsvc::kBadXml;
  std::string_view root_tag = text.substr(0, tag_end);
  ResultCode rc = ReadRootLength(root_tag, "width", labelsvc::kWidthAbsent, &root->width);
  if (rc != kSuccess) return rc;
  rc = ReadRootLength(root_tag, "height", labelsvc::kHeightAbsent, &root->height);
  if (rc != kSuccess) return rc;
  // The search succeeds because the height was just read with the same pattern, and the offset
  // also holds in `text`, as the root tag begins at 0. Starting past the root's own "<" matters:
  // from there, the first "/>" would be that of the first child, and the walk would take both as
  // one unhandled element.
  root->walk_start = root_tag.find(" height=\"");
  return kSuccess;
}

bool TemplateWalker::Next(TemplateElement* element) {
  for (;;) {
    std::size_t open = text_.find('<', pos_);
    if (open == std::string_view::npos) return false;
    std::size_t close = text_.find(kElementEnd, open);
    if (close == std::string_view::npos) return false;
    // The position moves on before the kind is tested, so an element that is not handled is passed
    // over and the loop always advances. The next search for "<" starts at this "/>".
    pos_ = close;
    std::string_view text = text_.substr(open, close - open);
    for (const ElementStart& start : kElementStarts) {
      if (text.starts_with(start.start)) {
        element->kind = start.kind;
        element->text = text;
        return true;
      }
    }
  }
}

Attribute FindAttribute(std::string_view element, std::string_view name) {
  std::size_t start = FindValueStart(element, name);
  if (start == std::string_view::npos) return {};
  return ValueToQuote(element, start);
}

Attribute FindQuoteBlankAttribute(std::string_view element, std::string_view name) {
  std::size_t start = FindValueStart(element, name);
  if (start == std::string_view::npos) return {};
  for (std::size_t end = element.find('"', start); end != std::string_view::npos;
       end = element.find('"', end + 1)) {
    // In data="5"x7" x="1" the quote after 5 is followed by x and belongs to the value; the one
    // after 7 is followed by a blank, so the value is 5"x7. The size test comes first because a
    // quote at the very end has no character after it.
    if (end + 1 == element.size() || element[end + 1] == ' ') {
      return {AttributeState::kPresent, element.substr(start, end - start)};
    }
  }
  return {AttributeState::kUnterminated, {}};
}

ResultCode ReadLabelGeometry(std::string_view text, OutputMode mode, int dpi,
                             LabelGeometry* geometry) {
  ResultCode rc = ReadLabelRoot(text, &geometry->root);
  if (rc != kSuccess) return rc;
  // The unit comes from the root just read, so this context cannot be built earlier. With "mm" and
  // 203 dpi in EPL2 mode, a width of "50" becomes 400 dots.
  geometry->units = UnitContext{geometry->root.unit, mode, dpi};
  std::optional<std::uint32_t> width = ToPrinterUnits(geometry->root.width, {}, geometry->units);
  std::optional<std::uint32_t> height = ToPrinterUnits(geometry->root.height, {}, geometry->units);
  // Both sizes are checked before either is stored, so a bad height leaves the converted width
  // unset as well.
  if (!width || !height) return labelsvc::kBadXml;
  geometry->width = *width;
  geometry->height = *height;
  return kSuccess;
}
