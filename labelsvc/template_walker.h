// Label templates read as flat text: the root start tag (unit, width, height), the walk
// over the self-closing child elements, and attribute lookup inside one element. Shared by
// the EPL2 renderer and the DYMO output; nothing here allocates or changes the text.
//
// Template form: <label unit="mm" width="50" height="30"> <text id="t" x="2"/> ... where
// the root start tag is the first tag of the file and each child is "<name ... />".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/result_code.h"
#include "labelsvc/printer_units.h"

enum class ElementKind : std::uint8_t { kText, kBarcode, kRect, kLine, kPic };

struct TemplateElement {
  ElementKind kind = ElementKind::kText;
  std::string_view text;  // from its "<" up to, not including, its "/>"
};

/// What an output does with each element kind: one handler per kind, given the element's
/// text and the output's context, returning the element's result.
template <typename Context>
struct ElementHandlers {
  using Handler = ResultCode (*)(std::string_view element, const Context& context);
  Handler text, barcode, rect, line, pic;

  [[nodiscard]] ResultCode Handle(const TemplateElement& element, const Context& context) const {
    switch (element.kind) {
      case ElementKind::kText: return text(element.text, context);
      case ElementKind::kBarcode: return barcode(element.text, context);
      case ElementKind::kRect: return rect(element.text, context);
      case ElementKind::kLine: return line(element.text, context);
      case ElementKind::kPic: return pic(element.text, context);
    }
    return kSuccess;
  }
};

struct LabelRoot {
  LabelUnit unit = LabelUnit::kDot;
  std::string_view width;      // the width attribute's value text
  std::string_view height;     // the height attribute's value text
  std::size_t walk_start = 0;  // where the element walk begins: the root's " height=\""
};

/// Reads the root start tag: " unit=\"" anywhere in the text (202 when absent, 203 when not
/// "inch", "dot" or "mm"), then " width=\"" and " height=\"" inside the text before the
/// first ">" (209 when there is no ">", 210 / 211 when absent). A value without its closing
/// double quote is 209.
[[nodiscard]] ResultCode ReadLabelRoot(std::string_view text, LabelRoot* root);

/// Walks the child elements from `start`: each "<" with a "/>" after it is one element;
/// those starting "<text ", "<barcode ", "<rect ", "<line " or "<pic " (exact case) are
/// yielded, all others (closing tags, comments, other names) skipped. The walk ends at the
/// first "<" without a "/>" after it. Linear in the length of the text.
class TemplateWalker {
 public:
  TemplateWalker(std::string_view text, std::size_t start) : text_(text), pos_(start) {}
  /// The next handled element; false at the end of the walk.
  bool Next(TemplateElement* element);

 private:
  std::string_view text_;
  std::size_t pos_;
};

enum class AttributeState : std::uint8_t { kAbsent, kPresent, kUnterminated };

struct Attribute {
  AttributeState state = AttributeState::kAbsent;
  std::string_view value;
  [[nodiscard]] bool present() const { return state == AttributeState::kPresent; }
};

/// The first " <name>=\"" in `element`; its value runs to the next double quote.
[[nodiscard]] Attribute FindAttribute(std::string_view element, std::string_view name);

/// As FindAttribute, but the value runs to the next double quote that a blank follows (or
/// that ends the element), so the value may itself hold quotes.
[[nodiscard]] Attribute FindQuoteBlankAttribute(std::string_view element, std::string_view name);

/// The root read and its size converted for the output mode.
struct LabelGeometry {
  LabelRoot root;
  UnitContext units;        // unit, mode and resolution for every length of the template
  std::uint32_t width = 0;  // printer units (dots in EPL2 mode, twips in DYMO mode)
  std::uint32_t height = 0;
};

/// ReadLabelRoot, then width and height with ToPrinterUnits; a negative or oversized size
/// is 209. `dpi` must be positive.
[[nodiscard]] ResultCode ReadLabelGeometry(std::string_view text, OutputMode mode, int dpi,
                                           LabelGeometry* geometry);
