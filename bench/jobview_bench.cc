// Draws a 2,000-line receipt (three code pages, styles, a QR code, a cut) and a full
// 4 x 6 inch label (40 text fields, barcodes, a QR code, boxes, a graphic) with jobview,
// parse and PNG included, and the same text and shapes from PostScript with Ghostscript
// (pnggray, 203 dpi) in the same run. Prints each best time and the ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "jobview/job_reader.h"
#include "jobview/page_painter.h"
#include "periphsvc/receipt_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kReceiptLines = 2000;
// Line pitch of the PostScript receipt in 203 dpi dots: 30 * 72 / 203 is about 10.64 points.
constexpr int kLineDots = 30;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The text, bold and centring repeat every 4, 7 and 5 lines, which share no factor, so the whole
// pattern comes back only after 140 lines.
std::string ReceiptJob() {
  const char* lines[] = {"Coffee, large              2.80", "Καφές φίλτρου              2.80",
                         "Кофе с молоком             2.80", "Grüße aus Köln            12.00"};
  std::string job = "\x1B@";
  for (int i = 0; i < kReceiptLines; ++i) {
    TextStyle style;
    style.bold = i % 7 == 0;
    style.alignment = i % 5 == 0 ? Alignment::kCenter : Alignment::kLeft;
    job += TextLineBytes(lines[i % 4], style);
  }
  BarcodeLayout qr;
  qr.symbology = '1';
  qr.width = 4;
  job += BarcodeBytes("https://example.com/receipt/000123456", qr);
  // The blank lines feed paper between the QR code and the ESC/POS cut in the last three bytes.
  return job + "\r\n\r\n\r\n\r\n\x1D\x56\x31";
}

std::string LabelJob() {
  // The sizes are dots at 203 dpi: 812 is 4 inches and 1218 is 6 inches.
  std::string job = "N\r\nI8,A,001\r\nR0,0\r\nq812\r\nS2\r\nD7\r\nZB\r\nLW0,0,0,1218\r\n";
  for (int i = 0; i < 40; ++i) {
    // Two columns of 20 rows: field 5 stands at x 420, y 76 in font 2, and the last row, at y 552,
    // ends above the line drawn at 580. The literal is split after \xDF because the "e" would
    // otherwise be read as another hex digit of the escape.
    job += "A" + std::to_string(20 + (i % 2) * 400) + "," + std::to_string(20 + (i / 2) * 28) +
           ",0," + std::to_string(1 + i % 4) + ",1,1,N,\"Field " + std::to_string(i) +
           " Gr\xFC\xDF"
           "e\"\r\n";
  }
  job +=
      "B20,600,0,1,3,6,120,B,\"SHIP-000123456\"\r\nB450,600,0,E30,3,6,120,B,\"590123412345\"\r\n";
  job += "b20,800,Q,s8,eM,\"https://example.com/parcel/000123456\"\r\n";
  job += "X10,10,4,802,1208\r\nLO10,580,792,4\r\nLS400,800,3,790,1190\r\n";
  // 50 bytes of 8 dots give 400 dots a row, for 300 rows. The first byte is zero and the pattern
  // also holds CR, LF and quote values, so a reader must take the graphic by its byte count, not
  // by line ends.
  std::string graphic(50 * 300, '\0');
  for (std::size_t i = 0; i < graphic.size(); ++i) graphic[i] = static_cast<char>(i * 37 % 251);
  job += "GW400,800,50,300," + graphic + "\r\nP1\r\n";
  return job;
}

std::string ReceiptPostScript() {
  // 2,000 lines take about 21,281 points; the 72 added stay free below the last baseline.
  const double height = kReceiptLines * kLineDots * 72.0 / 203 + 72;
  std::string ps = "%!PS\n<< /PageSize [204 " + std::to_string(static_cast<int>(height)) +
                   "] >> setpagedevice\n";
  ps += "/Courier findfont 8.5 scalefont setfont\n";
  for (int i = 0; i < kReceiptLines; ++i) {
    // PostScript counts y from the bottom of the page, so the first line gets the greatest y and
    // the last one ends at 72.
    ps += "2 " + std::to_string(height - (i + 1) * kLineDots * 72.0 / 203) +
          " moveto (Coffee, large              2.80) show\n";
  }
  return ps + "showpage\n";
}

std::string LabelPostScript() {
  // 288 x 432 points are 4 x 6 inches, which -r203 turns into 812 x 1218 pixels.
  std::string ps =
      "%!PS\n<< /PageSize [288 432] >> setpagedevice\n/Courier findfont 9 scalefont setfont\n";
  for (int i = 0; i < 40; ++i) {
    ps += std::to_string(8 + (i % 2) * 140) + " " + std::to_string(420 - (i / 2) * 10) +
          " moveto (Field " + std::to_string(i) + " Grusse) show\n";
  }
  for (int i = 0; i < 60; ++i) ps += std::to_string(8 + i * 2) + " 180 1 40 rectfill\n";  // bars
  ps += "4 4 280 424 rectstroke\n142 10 moveto 280 140 lineto stroke\n";
  // A one-bit image of 400 x 300, scaled to about 395 x 299 dots. The negative height in the
  // matrix puts the first data row at the top.
  ps += "gsave 142 150 translate 140 106 scale 400 300 1 [400 0 0 -300 0 300] {<";
  for (int i = 0; i < 50 * 300; ++i) {
    char hex[4];
    // The same byte formula as the graphic in LabelJob, two hex digits a byte; the two loops must
    // stay alike for both programs to get the same data.
    std::snprintf(hex, sizeof hex, "%02x", i * 37 % 251);
    ps += hex;
  }
  return ps + ">} image grestore\nshowpage\n";
}

// Best time in seconds to parse the job and write its PNG, or -1 at the first failed round.
double TimeJobview(const std::string& job, const std::string& png) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    const jobview::ParseResult result = jobview::ReadJob(job, {});
    std::string error;
    // The page is written only after a good parse, so at most one of the two messages printed
    // below comes from the step that failed.
    if (!result.ok || !jobview::WritePagePng(result.page, png, &error)) {
      std::fprintf(stderr, "jobview failed: %s%s\n", result.error.message.c_str(), error.c_str());
      return -1;
    }
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

// Each round starts a shell and a new Ghostscript, so their start-up is part of the time, while
// jobview runs inside this process.
double TimeGhostscript(const std::string& ps_path, const std::string& png) {
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r203 -o '" + png + "' '" + ps_path + "'";
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main() {
  // A writable array, since mkdtemp replaces the X characters in place.
  char folder_template[] = "/tmp/jobview-bench-XXXXXX";
  const char* folder = mkdtemp(folder_template);
  if (folder == nullptr) return 1;
  const std::string dir = folder;
  struct Row {
    const char* name;
    std::string job, postscript;
    double jobview = 0, gs = 0;
  } rows[] = {{"receipt, 2000 lines", ReceiptJob(), ReceiptPostScript()},
              {"label, 4 x 6 inch", LabelJob(), LabelPostScript()}};
  for (Row& row : rows) {
    const std::string ps = dir + "/page.ps";
    // The temporary stream is closed at the end of this statement, so the whole page is on disk
    // before Ghostscript opens it.
    std::ofstream(ps) << row.postscript;
    row.jobview = TimeJobview(row.job, dir + "/jobview.png");
    row.gs = TimeGhostscript(ps, dir + "/gs.png");
  }
  std::filesystem::remove_all(dir);
  std::printf("\nbest of %d            jobview      gs   ratio (goal: jobview well under 1 s)\n",
              kRounds);
  for (const Row& row : rows) {
    std::printf("%-20s %7.3f s %7.3f s  %.2f\n", row.name, row.jobview, row.gs,
                row.jobview / row.gs);
  }
  // A failed timing is stored as -1 and its row is still printed; here it turns the exit code to
  // 1.
  return rows[0].jobview < 0 || rows[1].jobview < 0 || rows[0].gs < 0 || rows[1].gs < 0;
}
