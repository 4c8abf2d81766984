#include "labelsvc/element_reader.h"

#include <limits>

#include "labelsvc/label_errors.h"
#include "labelsvc/template_walker.h"

namespace {
constexpr std::int64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
}  // namespace

std::optional<std::string_view> ElementReader::Text(std::string_view name, std::size_t capacity) {
  Attribute attribute = FindAttribute(element_, name);
  if (attribute.state == AttributeState::kAbsent) return std::nullopt;
  if (attribute.state == AttributeState::kUnterminated || attribute.value.size() > capacity) {
    Fail(label_error::kBadXml);
    return std::string_view{};
  }
  return attribute.value;
}

std::optional<std::string_view> ElementReader::QuoteBlankText(std::string_view name,
                                                              std::size_t capacity) {
  Attribute attribute = FindQuoteBlankAttribute(element_, name);
  if (attribute.state == AttributeState::kAbsent) return std::nullopt;
  if (attribute.state == AttributeState::kUnterminated || attribute.value.size() > capacity) {
    Fail(label_error::kBadXml);
    return std::string_view{};
  }
  return attribute.value;
}

std::uint32_t ElementReader::Length(std::string_view name, std::uint32_t fallback,
                                    std::string_view extra) {
  Attribute attribute = FindAttribute(element_, name);
  if (attribute.state == AttributeState::kAbsent) return fallback;
  if (attribute.state == AttributeState::kUnterminated) {
    Fail(label_error::kBadXml);
    return fallback;
  }
  std::optional<std::uint32_t> units = ToPrinterUnits(attribute.value, extra, units_);
  if (!units) {
    Fail(label_error::kBadXml);
    return fallback;
  }
  return *units;
}

std::uint32_t ElementReader::LengthOf(std::string_view value) {
  std::optional<std::uint32_t> units = ToPrinterUnits(value, {}, units_);
  if (!units) Fail(label_error::kBadXml);
  return units.value_or(0);
}

std::uint32_t ElementReader::Count(std::string_view name, std::uint32_t fallback) {
  std::optional<std::string_view> text = Text(name, std::numeric_limits<std::size_t>::max());
  if (!text) return fallback;
  std::int64_t v = ParseInteger(*text);
  if (v < 0 || v > kMaxCount) {
    Fail(label_error::kBadXml);
    return fallback;
  }
  return static_cast<std::uint32_t>(v);
}

char ElementReader::Orientation(bool* present) {
  if (present) *present = false;
  std::optional<std::string_view> text =
      Text("orientation", std::numeric_limits<std::size_t>::max());
  if (!text) return '0';
  switch (ParseInteger(*text)) {
    case 0:
      if (present) *present = true;
      return '0';
    case 90:
      if (present) *present = true;
      return '1';
    case 180:
      if (present) *present = true;
      return '2';
    case 270:
      if (present) *present = true;
      return '3';
    default: Fail(label_error::kBadOrientation); return '0';
  }
}

std::optional<char> ElementReader::FirstChar(std::string_view name) {
  std::optional<std::string_view> text = Text(name, std::numeric_limits<std::size_t>::max());
  if (!text) return std::nullopt;
  return text->empty() ? '\0' : text->front();
}
