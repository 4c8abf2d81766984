#include "foundation/json_text.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool InRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  if (at >= text.size()) return false;
  auto c = static_cast<unsigned char>(text[at]);
  return c >= low && c <= high;
}

}  // namespace

// The well-formed sequences: the second byte's range depends on the lead byte, which rules
// out overlong forms (E0, F0), surrogates (ED) and code points above 10FFFF (F4).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;  // a continuation byte, C0, C1 or F5 and up
  }
  if (!InRange(text, at + 1, low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(text, at + i, 0x80, 0xBF)) return 0;
  }
  return length;
}

namespace {

// Appends the UTF-8 sequence at `at` whole, or, when it is not valid, its first byte as
// \u00XX: the next byte is then looked at afresh, so a cut sequence never swallows the text
// after it. Returns the bytes taken.
std::size_t AppendUtf8Step(std::string& out, std::string_view text, std::size_t at) {
  const std::size_t length = Utf8SequenceLength(text, at);
  if (length == 0) {
    AppendUnicodeEscape(out, static_cast<unsigned char>(text[at]));
    return 1;
  }
  out.append(text, at, length);
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void AppendJsonEscaped(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      at += AppendUtf8Step(out, text, at);
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          AppendUnicodeEscape(out, u);
        } else {
          out += c;
        }
    }
    ++at;
  }
}

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendJsonEscaped(out, text);
  return out;
}

void AppendWithValidUtf8(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) at += AppendUtf8Step(out, text, at);
}
