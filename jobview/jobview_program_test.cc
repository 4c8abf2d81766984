// The program: language detection, the side list, and exit codes with clear messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "jobview/job_reader.h"
#include "tests/test_paths.h"

namespace {

using namespace std::string_literals;

struct ProgramRun {
  // Stays -1 when popen fails or the command does not exit normally; no case below expects that
  // value.
  int exit_code = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// A file that cannot be opened reads as an empty string, so its absence shows up in the caller's
// comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// popen carries one stream only, so standard error goes to a file in a directory of this run's
// own. The arguments reach the shell unquoted: a path with a space in it would be split.
ProgramRun RunJobview(const std::string& arguments) {
  ProgramRun run;
  const TempDir dir;
  FILE* pipe =
      popen((BinPath("jobview") + " " + arguments + " 2>" + dir.File("errors")).c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The loop has drained the pipe and pclose waits for the command to end, so the errors file is
  // complete when it is read next.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = ReadAll(dir.File("errors"));
  return run;
}

// The first job has a blank line to skip before the bare command N. The 0xFF in the GW job counts
// as printable because bytes are compared unsigned, while the ESC byte of the third, 0x1B, is
// below 0x20 and rules EPL2 out.
TEST(JobviewProgramTest, DetectsTheLanguage) {
  using jobview::JobLanguage;
  struct Case {
    std::string job;
    JobLanguage language;
  } cases[] = {
      {"\r\nN\r\nq812\r\nA1,1,0,1,1,1,N,\"x\"\r\nP1\r\n", JobLanguage::kEpl2},
      {"GW0,0,1,1,\xFF\r\n", JobLanguage::kEpl2},
      {"\x1B@Total 5.00\n", JobLanguage::kEscPos},
      {"Quick receipt\n", JobLanguage::kEscPos},  // plain text: starts like Q, but is not
      {"", JobLanguage::kEscPos},
  };
  for (const Case& c : cases) EXPECT_EQ(jobview::DetectLanguage(c.job), c.language) << c.job;
}

TEST(JobviewProgramTest, WritesThePictureAndListsWhatItDidNotDraw) {
  TempDir dir;
  // ESC @, "Hi" and the line feed fill offsets 0 to 4, so the drawer pulse starts at 5 and the
  // unknown ESC 0x7F at 10, 0x0a. The pulse times count in 2 ms units: 0x25 is 37, so 74 ms, and
  // 0xFF is 255, so 510 ms.
  WriteFileOrDie(dir.File("job.bin"), "\x1B@Hi\n\x1B\x70\x30\x25\xFF\x1B\x7F"s);
  const ProgramRun run = RunJobview(dir.File("job.bin") + " -o " + dir.File("job.png"));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output,
            "0x000005 drawer pulse on pin 2, on 74 ms, off 510 ms\n"
            "0x00000a not understood: ESC 0x7F\n");
  // A PNG file has one byte before these letters. If no picture was written the string is empty,
  // and substr(1, 3) throws, which fails the test too.
  EXPECT_EQ(ReadAll(dir.File("job.png")).substr(1, 3), "PNG");
}

TEST(JobviewProgramTest, JobsItCannotReadFailWithAMessage) {
  TempDir dir;
  // The header announces 16 bytes by 16 rows, 256 bytes of data, and none follow. The s suffix
  // keeps the zero bytes, at which a plain literal would be cut off.
  WriteFileOrDie(dir.File("cut.bin"), "\x1Dv0\x00\x10\x00\x10\x00"s);
  // N and its line break take 3 bytes, which puts GW at offset 3; it asks for 100 bytes by 100
  // rows and gets three.
  WriteFileOrDie(dir.File("label.bin"), "N\r\nGW0,0,100,100,abc");
  // The literal is split before the D because D is a hex digit and would otherwise be read as part
  // of the \x1B escape.
  WriteFileOrDie(dir.File("dymo.bin"), std::string(84, '\x1B') +
                                           "\x1B"
                                           "D\x26\x16");
  struct Case {
    std::string arguments;
    int exit_code;
    std::string errors;
  } cases[] = {
      {dir.File("cut.bin") + " -o " + dir.File("x.png"), 1,
       "jobview: " + dir.File("cut.bin") + ": offset 0x000000: truncated raster image data\n"},
      {dir.File("label.bin") + " -o " + dir.File("x.png"), 1,
       "jobview: " + dir.File("label.bin") +
           ": offset 0x000003: GW: graphic data runs past the end of the job\n"},
      {dir.File("none.bin") + " -o " + dir.File("x.png"), 1,
       "jobview: " + dir.File("none.bin") + ": cannot open\n"},
      {dir.File("dymo.bin") + " -o " + dir.File("x.png"), 1,
       "jobview: " + dir.File("dymo.bin") +
           ": offset 0x000000: a DYMO LabelWriter raster stream, neither ESC/POS nor EPL2\n"},
      {dir.File("label.bin") + " -o " + dir.path() + "/no/such/x.png --epl2", 1, ""},
      {dir.File("label.bin"), 2,
       "usage: jobview JOB.bin -o PICTURE.png [--escpos|--epl2] [--dpi N] [--width-mm N]\n"},
      {dir.File("label.bin") + " -o x.png --dpi 5", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunJobview(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // An empty string means that only the exit code is checked.
    if (!c.errors.empty()) {
      EXPECT_EQ(run.errors, c.errors);
    }
  }
  // The parse failures return before the output file is opened, so not even an empty picture is
  // left.
  EXPECT_FALSE(std::ifstream(dir.File("x.png")).good());
}

// Hostile jobs end in bounded time and memory, with a clear message or a capped side list.
TEST(JobviewProgramTest, HostileJobsStayBounded) {
  TempDir dir;
  const auto fill_file = [&](const std::string& name, std::size_t size, char byte) {
    std::ofstream out(dir.File(name), std::ios::binary);
    const std::string chunk(1 << 20, byte);
    for (std::size_t done = 0; done < size; done += chunk.size())
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
  };
  fill_file("ones8.bin", 8u << 20, '\x01');
  fill_file("ones60.bin", 60u << 20, '\x01');
  // 20 GiB that take no disk: the size alone must refuse it.
  WriteFileOrDie(dir.File("sparse.bin"), "");
  // The LL matters: 20 << 30 does not fit a 32-bit int. The result is the 21474836480 in the
  // expected message.
  ASSERT_EQ(truncate(dir.File("sparse.bin").c_str(), 20LL << 30), 0);
  WriteFileOrDie(dir.File("turned.bin"), "N\r\nq812\r\nQ1218,24\r\nA10,0,1,1,1,1,N,\"" +
                                             std::string(4u << 20, 'W') + "\"\r\nP1\r\n");
  // Both jobs invert nearly the whole label 1000 times. Repeating one rectangle is accepted, but
  // two rectangles taking turns are refused for drawing over the page too often.
  std::string inverts = "N\r\nq812\r\nQ1218,24\r\n", alternating = inverts;
  for (int i = 0; i < 1000; ++i) {
    inverts += "LE0,0,812,1218\r\n";
    alternating += i % 2 == 0 ? "LE0,0,812,1218\r\n" : "LE1,0,811,1218\r\n";
  }
  WriteFileOrDie(dir.File("inverts.bin"), inverts + "P1\r\n");
  WriteFileOrDie(dir.File("alternating.bin"), alternating + "P1\r\n");

  std::string listed_ones;
  for (int i = 0; i < 1000; ++i) {
    char line[64];
    // The job is nothing but 0x01 bytes, so line i has offset i. The first 1000 are listed and the
    // rest counted: 8388608 - 1000 for the 8 MiB file.
    std::snprintf(line, sizeof line, "0x%06x not understood: control byte 0x01\n", i);
    listed_ones += line;
  }
  struct Case {
    std::string name;
    int exit_code;
    std::string output;
    std::string errors;
  } cases[] = {
      {"ones8.bin", 0,
       listed_ones + "and " + std::to_string((8u << 20) - 1000) +
           " more commands not understood, not listed\n",
       ""},
      {"ones60.bin", 0,
       listed_ones + "and " + std::to_string((60u << 20) - 1000) +
           " more commands not understood, not listed\n",
       ""},
      {"sparse.bin", 1, "",
       "jobview: " + dir.File("sparse.bin") +
           ": 21474836480 bytes, larger than the 64 MiB a job may have\n"},
      {"turned.bin", 0,
       "0x000009 Q1218,24\n0x000013 A: text of 4194304 characters cut to the 121 that fit on the "
       "label\n",
       ""},
      {"inverts.bin", 0, "0x000009 Q1218,24\n", ""},
      {"alternating.bin", 1, "0x000009 Q1218,24\n",
       "jobview: " + dir.File("alternating.bin") + ": offset 0x" +
           [&] {
             char hex[16];
             // The 4 is the length of the P1 line added when the file was written, so the error is
             // expected at the end of the job: 19 + 1000 * 16 + 4 = 16023, or 0x003e97.
             std::snprintf(hex, sizeof hex, "%06zx", alternating.size() + 4);
             return std::string(hex);
           }() +
           ": the job draws over its page more than 32 times; not drawn\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunJobview(dir.File(c.name) + " -o " + dir.File("x.png"));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.output, c.output);
    // A drawn page says nothing of its own on standard error (a sanitizer build may).
    if (c.exit_code != 0)
      EXPECT_EQ(run.errors, c.errors);
    else
      EXPECT_EQ(run.errors.find("jobview:"), std::string::npos) << run.errors;
  }
}

}  // namespace
