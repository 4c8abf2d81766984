/*
 * Turns the bytes of a printer job into a page, and a job file into a PNG plus a text list of
 * notes. RenderJobFile loads the file under a size cap, and ReadJob settles the language, fills in
 * the paper and calls the matching parser. The page that comes back feeds SideList first and
 * WritePagePng second, so a job that fails to parse still reports the notes its page holds.
 */
#include "jobview/job_reader.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "jobview/epl2_parser.h"
#include "jobview/escpos_parser.h"
#include "jobview/page_painter.h"

namespace jobview {
namespace {

constexpr int kReceiptWidthMm = 80;
constexpr int kLabelWidthMm = 102;
constexpr std::size_t kMaxJobBytes = 64 * 1024 * 1024;
// A DYMO LabelWriter job (through its CUPS driver) opens with a long run of ESC bytes that
// resynchronises the printer; no receipt starts with ESC ESC.
constexpr std::string_view kDymoPreamble = "\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B";

// Order does not matter: a name that matches but has the wrong character after it only moves the
// search on to the next name.
constexpr std::array<std::string_view, 26> kEpl2Commands{
    "GW", "LO", "LS", "LE", "LW", "ZB", "ZT", "JF", "JB", "xa", "N", "q", "Q",
    "R",  "A",  "B",  "b",  "X",  "P",  "I",  "S",  "D",  "O",  "f", "r", "U"};

bool LooksLikeEpl2Line(std::string_view line) {
  for (char c : line) {
    // The cast keeps bytes above 0x7F, as in GW graphic data, from comparing as negative where
    // char is signed.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  for (std::string_view name : kEpl2Commands) {
    if (!line.starts_with(name)) continue;
    if (line.size() == name.size()) return true;
    const char next = line[name.size()];
    // A parameter must follow directly: "q812" counts, but "Quick receipt" has a u after the Q and
    // stays plain text.
    if ((next >= '0' && next <= '9') || next == ',') return true;
  }
  return false;
}

std::string Hex(std::size_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%06zx", offset);
  return text;
}

}  // namespace

JobLanguage DetectLanguage(std::string_view job) {
  const std::size_t start = job.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return JobLanguage::kEscPos;
  // Without a line break find gives npos, and npos minus start is still large enough for substr to
  // take the rest of the job.
  std::string_view line = job.substr(start, job.find('\n', start) - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return LooksLikeEpl2Line(line) ? JobLanguage::kEpl2 : JobLanguage::kEscPos;
}

ParseResult ReadJob(std::string_view job, const ReadOptions& options, JobLanguage* language) {
  const JobLanguage chosen = options.language.value_or(DetectLanguage(job));
  if (language != nullptr) *language = chosen;
  // By now *language is set, so the caller gets a value even for a refused job.
  if (!options.language && job.starts_with(kDymoPreamble)) {
    ParseResult refused;
    refused.ok = false;
    refused.error.message = "a DYMO LabelWriter raster stream, neither ESC/POS nor EPL2";
    return refused;
  }
  if (chosen == JobLanguage::kEpl2) {
    LabelStock stock;
    stock.dpi = options.dpi;
    stock.width_mm = options.width_mm > 0 ? options.width_mm : kLabelWidthMm;
    return ParseEpl2(job, stock);
  }
  ReceiptPaper paper;
  paper.dpi = options.dpi;
  paper.width_mm = options.width_mm > 0 ? options.width_mm : kReceiptWidthMm;
  return ParseEscPos(job, paper);
}

std::string SideList(const Page& page) {
  std::string out;
  for (const JobNote& note : page.notes) out += Hex(note.offset) + " " + note.text + "\n";
  if (page.notes_not_listed > 0)
    out += "and " + std::to_string(page.notes_not_listed) + " more notes, not listed\n";
  for (const JobNote& note : page.unknown)
    out += Hex(note.offset) + " not understood: " + note.text + "\n";
  if (page.unknown_not_listed > 0)
    out += "and " + std::to_string(page.unknown_not_listed) +
           " more commands not understood, not listed\n";
  return out;
}

bool RenderJobFile(const std::string& job_path, const std::string& png_path,
                   const ReadOptions& options, std::string* side_list, std::string* error) {
  std::ifstream in(job_path, std::ios::binary);
  if (!in) {
    *error = job_path + ": cannot open";
    return false;
  }
  // The size first: a huge (or sparse) file is refused before any of it is read.
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(job_path, size_error);
  // On failure file_size returns the largest value, hence the test of size_error; the read loop
  // then enforces the limit alone.
  if (!size_error && size > kMaxJobBytes) {
    *error =
        job_path + ": " + std::to_string(size) + " bytes, larger than the 64 MiB a job may have";
    return false;
  }
  // Read at most one byte past the limit, so a file that grows (or a pipe) is refused too.
  std::string job;
  char chunk[1 << 16];
  // At exactly 64 MiB, 1024 full chunks, the <= allows one more read, which either finds the end
  // or takes the size past the limit.
  while (in && job.size() <= kMaxJobBytes) {
    in.read(chunk, sizeof chunk);
    job.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error stops here.
  if (in.bad()) {
    *error = job_path + ": cannot read";
    return false;
  }
  if (job.size() > kMaxJobBytes) {
    *error = job_path + ": larger than the 64 MiB a job may have";
    return false;
  }
  const ParseResult result = ReadJob(job, options);
  *side_list = SideList(result.page);
  if (!result.ok) {
    *error = job_path + ": offset " + Hex(result.error.offset) + ": " + result.error.message;
    return false;
  }
  std::string write_error;
  if (!WritePagePng(result.page, png_path, &write_error)) {
    *error = write_error;
    return false;
  }
  return true;
}

}  // namespace jobview
