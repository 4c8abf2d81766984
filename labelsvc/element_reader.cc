/*
 * Turns the attributes of one template element into a typed record, filling in defaults and
 * converting lengths to printer units. The Read functions at the end call the ElementReader
 * methods, which look each attribute up by name and, on a bad value, record an error and still
 * return something usable. A returned record therefore does not mean success: the reader's error()
 * has to be checked as well. Text fields in the records are views, not copies, so the text behind
 * them must outlive the record.
 */
#include "labelsvc/element_reader.h"

#include <limits>

#include "labelsvc/result_codes.h"
#include "labelsvc/template_walker.h"

namespace {
// Held as a signed 64-bit value so that Count can compare before it narrows.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

struct OrientationRow {
  std::int64_t angle;
  char code;
};
// Angles match exactly, with no reduction to a full turn: 360 and -90 are both refused.
constexpr OrientationRow kOrientations[] = {{0, '0'}, {90, '1'}, {180, '2'}, {270, '3'}};

// Barcode, rect and line defaults, already in printer units.
constexpr std::uint32_t kDefaultNarrow = 2;
constexpr std::uint32_t kDefaultWide = 6;
constexpr std::uint32_t kDefaultBarHeight = 30;
// Added only to a height the template gives; the default of 30 units is used as it stands.
constexpr std::string_view kBarHeightExtraMm = "3.7";  // room for the human-readable line
constexpr std::string_view kDefaultBarcodeType = "3";
constexpr std::uint32_t kDefaultThickness = 1;

// "Y" reads R; N and R are kept; anything else is 207.
char InverseChar(ElementReader& reader) {
  // Only the first character counts, and case matters. An empty value arrives as '\0' and fails,
  // unlike an absent attribute, which means N.
  std::optional<char> c = reader.FirstChar("inverse");
  if (!c || *c == 'N') return 'N';
  if (*c == 'Y' || *c == 'R') return 'R';
  reader.Fail(labelsvc::kBadInverse);
  return 'N';
}

// "Y" reads B; N, B and A are kept; anything else is 208.
char HumanReadableChar(ElementReader& reader) {
  std::optional<char> c = reader.FirstChar("humen");
  if (!c || *c == 'Y') return 'B';
  if (*c == 'N' || *c == 'B' || *c == 'A') return *c;
  reader.Fail(labelsvc::kBadHumen);
  return 'B';
}

// id, x and y, read first in every element that has them; nullopt without an id.
template <typename Element>
std::optional<Element> ReadPlaced(ElementReader& reader) {
  // An id that is too long or unterminated comes back as an empty view rather than nullopt, so the
  // element is still read, with the error recorded.
  std::optional<std::string_view> id = reader.Text("id", kIdCapacity);
  if (!id) return std::nullopt;
  Element element;
  element.id = *id;
  element.x = reader.Length("x", 0);
  element.y = reader.Length("y", 0);
  return element;
}
}  // namespace

std::optional<std::string_view> ElementReader::Text(std::string_view name, std::size_t capacity) {
  return CheckedText(FindAttribute(element_, name), capacity);
}

std::optional<std::string_view> ElementReader::QuoteBlankText(std::string_view name,
                                                              std::size_t capacity) {
  // Differs from Text only in how the end of the value is found; the checks are shared.
  return CheckedText(FindQuoteBlankAttribute(element_, name), capacity);
}

std::optional<std::string_view> ElementReader::CheckedText(const Attribute& attribute,
                                                           std::size_t capacity) {
  if (attribute.state == AttributeState::kAbsent) return std::nullopt;
  // The limit is inclusive: an id of 255 characters passes and one of 256 fails.
  if (attribute.state == AttributeState::kUnterminated || attribute.value.size() > capacity) {
    Fail(labelsvc::kBadXml);
    // Empty but present, so a caller's value_or default applies to absent attributes only.
    return std::string_view{};
  }
  return attribute.value;
}

std::uint32_t ElementReader::Length(std::string_view name, std::uint32_t fallback,
                                    std::string_view extra) {
  Attribute attribute = FindAttribute(element_, name);
  if (attribute.state == AttributeState::kAbsent) return fallback;
  if (attribute.state == AttributeState::kUnterminated) {
    Fail(labelsvc::kBadXml);
    return fallback;
  }
  // The extra length goes into the conversion together with the value, so the fallback returned
  // above never includes it.
  std::optional<std::uint32_t> units = ToPrinterUnits(attribute.value, extra, units_);
  if (!units) {
    Fail(labelsvc::kBadXml);
    return fallback;
  }
  return *units;
}

std::uint32_t ElementReader::LengthOf(std::string_view value) {
  std::optional<std::uint32_t> units = ToPrinterUnits(value, {}, units_);
  if (!units) Fail(labelsvc::kBadXml);
  return units.value_or(0);
}

std::uint32_t ElementReader::Count(std::string_view name, std::uint32_t fallback) {
  // No length limit here, as the number's range is checked below. An unterminated value has
  // already recorded its error, and a second failure cannot replace it.
  std::optional<std::string_view> text = Text(name, std::numeric_limits<std::size_t>::max());
  if (!text) return fallback;
  std::int64_t v = ParseInteger(*text);
  // Must come before the cast: 4294967295 passes, while 4294967296 would otherwise narrow to 0.
  if (v < 0 || v > kMaxCount) {
    Fail(labelsvc::kBadXml);
    return fallback;
  }
  return static_cast<std::uint32_t>(v);
}

char ElementReader::Orientation(bool* present) {
  // Cleared first, so an absent or refused angle leaves it false although '0' is returned in both
  // cases.
  if (present) *present = false;
  std::optional<std::string_view> text =
      Text("orientation", std::numeric_limits<std::size_t>::max());
  if (!text) return '0';
  const std::int64_t angle = ParseInteger(*text);
  for (const OrientationRow& row : kOrientations) {
    if (row.angle != angle) continue;
    if (present) *present = true;
    return row.code;
  }
  Fail(labelsvc::kBadOrientation);
  return '0';
}

std::optional<char> ElementReader::FirstChar(std::string_view name) {
  std::optional<std::string_view> text = Text(name, std::numeric_limits<std::size_t>::max());
  if (!text) return std::nullopt;
  // The '\0' keeps an empty value apart from an absent one, and front() on an empty view would be
  // undefined.
  return text->empty() ? '\0' : text->front();
}

std::optional<TextElement> ReadTextElement(ElementReader& reader) {
  std::optional<TextElement> text = ReadPlaced<TextElement>(reader);
  if (!text) return std::nullopt;
  text->font = reader.Text("font", kFontCapacity).value_or("");
  text->orientation = reader.Orientation();
  text->scale_x = reader.Count("scaleX", 1);
  text->scale_y = reader.Count("scaleY", 1);
  text->inverse = InverseChar(reader);
  return text;
}

std::optional<BarcodeElement> ReadBarcodeElement(ElementReader& reader) {
  std::optional<BarcodeElement> barcode = ReadPlaced<BarcodeElement>(reader);
  if (!barcode) return std::nullopt;
  barcode->type = reader.Text("code", kBarcodeTypeCapacity).value_or(kDefaultBarcodeType);
  barcode->orientation = reader.Orientation();
  barcode->narrow = reader.Length("narrow", kDefaultNarrow);
  // Skipping the read also skips its check, so a malformed wide raises no error in the other mode.
  if (reader.mode() == OutputMode::kEpl2) barcode->wide = reader.Length("wide", kDefaultWide);
  barcode->height = reader.Length("height", kDefaultBarHeight, kBarHeightExtraMm);
  barcode->human_readable = HumanReadableChar(reader);
  return barcode;
}

// Has no id to miss, so it always returns a record; bad lengths show only in the reader's error.
StrokeElement ReadStrokeElement(ElementReader& reader) {
  StrokeElement stroke;
  stroke.start_x = reader.Length("startX", 0);
  stroke.start_y = reader.Length("startY", 0);
  stroke.thickness = reader.Length("thickness", kDefaultThickness);
  stroke.end_x = reader.Length("endX", 0);
  stroke.end_y = reader.Length("endY", 0);
  return stroke;
}

std::optional<PictureElement> ReadPictureElement(ElementReader& reader) {
  return ReadPlaced<PictureElement>(reader);
}
