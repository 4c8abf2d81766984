/*
 * Reads a value by letting inih call back for each entry, and writes one by loading all lines,
 * changing or adding a single line and rewriting the file. The writer does its own line matching
 * instead of using inih, so comments, blank lines and unrelated entries survive in their order.
 */
#include <ini.h>
#include <strings.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/ini_profile.h"

namespace {
// Borrows the caller's section and key strings, which must outlive the parse.
struct Lookup {
  const std::string* section;
  const std::string* key;
  std::string value;
  bool found = false;
};

// The first matching entry wins and later duplicates are ignored. Returning 1 tells inih that the
// entry was accepted.
int OnEntry(void* user, const char* section, const char* name, const char* value) {
  auto* lookup = static_cast<Lookup*>(user);
  if (strcasecmp(section, lookup->section->c_str()) == 0 &&
      strcasecmp(name, lookup->key->c_str()) == 0 && !lookup->found) {
    lookup->value = value;
    lookup->found = true;
  }
  return 1;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsSectionHeader(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// Only the text before the first '=' is compared, so a value may contain '=' itself, and a line
// commented out as ";key=1" does not match "key".
bool IsKeyLine(const std::string& line, const std::string& key) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  return strcasecmp(Trim(line.substr(0, eq)).c_str(), key.c_str()) == 0;
}
}  // namespace

std::string GetProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& fallback) {
  Lookup lookup{&section, &key, {}, false};
  // A negative result means the file could not be read. A positive one is the line number of a
  // parse error, and a value found despite it is still returned.
  if (ini_parse(path.c_str(), OnEntry, &lookup) < 0 || !lookup.found) return fallback;
  return lookup.value;
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // The rewrite ends each line with CR LF, so a CR kept here would be doubled.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  const std::string entry = key + "=" + value;
  bool in_section = false;
  std::size_t section_end = lines.size();
  bool section_seen = false, written = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    std::string name;
    if (IsSectionHeader(lines[i], &name)) {
      // The next header closes the wanted section; its index bounds where a new entry may go.
      if (in_section) {
        section_end = i;
        break;
      }
      in_section = strcasecmp(name.c_str(), section.c_str()) == 0;
      section_seen = section_seen || in_section;
      continue;
    }
    if (in_section && IsKeyLine(lines[i], key)) {
      lines[i] = entry;
      written = true;
    }
  }
  // A new entry goes ahead of the blank lines that close its section: with "[0]", "a=1", "", "[x]"
  // the section ends at index 3, the search steps back to 2, and the entry lands right after
  // "a=1".
  if (!written) {
    if (section_seen) {
      // Insert after the section's last non-blank line.
      std::size_t at = section_end;
      while (at > 0 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  return static_cast<bool>(out);
}
