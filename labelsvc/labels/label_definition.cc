/*
 * Finds a stock's size and orientation by parsing the whole definition text into sections and then
 * following one indirection: a value under [LABELS] matches the stock name, and its key names the
 * section to read. Section names and keys are lowered while parsing, so that link holds whatever
 * their case, while values keep theirs and stock names compare exactly. Malformed lines are
 * skipped, and a stock without usable sizes is passed over.
 */
#include "labelsvc/labels/label_definition.h"

#include <cctype>
#include <charconv>
#include <map>
#include <vector>

namespace labels {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Section (lower case) -> ordered key/value pairs (keys lower case, values trimmed).
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A section that appears twice gathers the pairs of both places under one name. Lines before the
// first header are dropped.
std::map<std::string, Pairs> ParseIni(std::string_view text) {
  std::map<std::string, Pairs> sections;
  Pairs* current = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Trimming also takes off the carriage return of a CRLF line, which would otherwise end up in
    // the values.
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without its closing bracket unsets the section, so the lines under it are dropped
      // instead of joining the section before.
      current = close == std::string_view::npos ? nullptr
                                                : &sections[Lower(Trim(line.substr(1, close - 1)))];
      continue;
    }
    const size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    current->emplace_back(Lower(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
  }
  return sections;
}

// The first of duplicate keys wins.
const std::string* Value(const Pairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Gives 0 for a missing, non-numeric, negative or overflowing value. Parsing stops at the first
// non-digit, so "1440 twips" reads as 1440.
int PositiveNumber(const std::string* text) {
  if (text == nullptr) return 0;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  (void)ptr;
  return ec == std::errc() && value > 0 ? value : 0;
}

}  // namespace

std::optional<StockDefinition> FindStock(std::string_view def_text, std::string_view stock_name) {
  const auto sections = ParseIni(def_text);
  const auto labels = sections.find("labels");
  if (labels == sections.end()) return std::nullopt;
  for (const auto& [section_key, name] : labels->second) {
    if (name != stock_name) continue;
    const auto section = sections.find(section_key);
    // The search goes on, so a later key carrying the same name can still supply a complete stock.
    if (section == sections.end()) continue;
    StockDefinition stock;
    stock.name = name;
    const std::string* orientation = Value(section->second, "orientation");
    stock.landscape = orientation != nullptr && Lower(*orientation) == "landscape";
    stock.width_twips = PositiveNumber(Value(section->second, "width"));
    stock.height_twips = PositiveNumber(Value(section->second, "height"));
    if (stock.width_twips == 0 || stock.height_twips == 0) continue;
    return stock;
  }
  return std::nullopt;
}

}  // namespace labels
