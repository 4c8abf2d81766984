// Downloads one 1 GiB file from a local nginx with fetchsvc (progress on) and with curl,
// into the same folder, over HTTP and HTTPS, and prints the ratio of their times. Each
// client runs several times, alternating, and its best time counts. With
// POS_WINDOWS_BIN_DIR set it measures fetchsvc.exe under wine instead, in the prefix
// WINEPREFIX names (its server already started), the test CA added to the prefix's store.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fetchsvc/tests/local_peers.h"
#include "tests/windows_target.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr off_t kFileSize = off_t{1} << 30;
constexpr int kRounds = 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs curl to completion; its time in seconds, or a negative number on failure.
double TimeCurl(const std::string& url, const std::string& ca, const std::string& out) {
  std::vector<std::string> args = {"curl", "-sS", "--fail", "--cacert", ca, "-o", out, url};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = Seconds(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// A running fetchsvc with pipes on its standard input and output.
class Service {
 public:
  explicit Service(const std::string& ca) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    setenv("SSL_CERT_FILE", ca.c_str(), 1);
    std::vector<std::string> args = {std::string(POS_BIN_DIR) + "/fetchsvc"};
    if (TestingWindowsPrograms()) args = {WineLoader(), WindowsProgramPath("fetchsvc")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Service() {
    close(to_);
    close(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  void Write(const std::string& line) { (void)!write(to_, line.data(), line.size()); }

  // The next line, without its line end; "" at the end of output.
  std::string ReadLine() {
    for (;;) {
      std::size_t end = pending_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        return line;
      }
      char buf[4096];
      ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) return "";
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

// One stream with progress on; its time in seconds, or negative on failure.
double TimeFetchsvc(Service& service, const std::string& url, int* events) {
  auto start = Clock::now();
  service.Write(
      "{\"action\":\"stream\",\"method\":\"GET\",\"progress\":\"true\",\"name\":\"big\","
      "\"url\":\"" +
      url + "\",\"saveAs\":\"fetchsvc.bin\",\"mid\":\"2\"}\r\n");
  *events = 0;
  for (;;) {
    std::string line = service.ReadLine();
    if (line.find("\"progress\"") != std::string::npos) ++*events;
    if (line.find("\"complete\"") != std::string::npos) return Seconds(Clock::now() - start);
    if (line.empty() || line.find("\"error\"") != std::string::npos) {
      std::fprintf(stderr, "fetchsvc: %s\n", line.c_str());
      return -1;
    }
  }
}

struct Best {
  double fetchsvc = 1e9;
  double curl = 1e9;
};

bool Measure(const char* label, const std::string& url, const std::string& ca,
             const ScratchDir& dir, Service& service, Best* best) {
  for (int round = 0; round < kRounds; ++round) {
    int events = 0;
    double f = TimeFetchsvc(service, url, &events);
    std::filesystem::remove(dir.File("out/fetchsvc.bin"));
    double c = TimeCurl(url, ca, dir.File("out/curl.bin"));
    std::filesystem::remove(dir.File("out/curl.bin"));
    if (f < 0 || c < 0) return false;
    std::printf("%-5s round %d: fetchsvc %.3f s (%d progress events), curl %.3f s\n", label,
                round + 1, f, events, c);
    best->fetchsvc = std::min(best->fetchsvc, f);
    best->curl = std::min(best->curl, c);
  }
  return true;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  ScratchDir dir("fetchsvc-bench");
  std::filesystem::create_directories(dir.File("www"));
  std::filesystem::create_directories(dir.File("out"));
  std::filesystem::create_directories(dir.File("certs"));
  // A sparse file: made at once, served from the page cache.
  int fd = open(dir.File("www/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, kFileSize) != 0) return std::perror("big.bin"), 1;
  close(fd);
  if (!MakeTestCertificates(POS_SOURCE_DIR, dir.File("certs")))
    return std::puts("openssl failed"), 1;
  const std::string ca = dir.File("certs/ca.crt");
  if (TestingWindowsPrograms()) {
    const std::string trust =
        "'" + WineLoader() + "' '" + WindowsProgramPath("trust_root") + "' '" + ca + "'";
    if (std::system(trust.c_str()) != 0)
      return std::fprintf(stderr, "failed: %s\n", trust.c_str()), 1;
    std::puts("fetchsvc.exe under wine (wine's overhead is not the program's)");
  }
  std::string error;
  auto nginx = NginxServer::Start(
      dir.File("www"), {{}, {dir.File("certs/good.crt"), dir.File("certs/good.key")}}, &error);
  if (!nginx) return std::fprintf(stderr, "%s\n", error.c_str()), 1;

  Service service(ca);
  service.Write("{\"action\":\"initialize\",\"streamFolder\":\"" + dir.File("out") +
                "\",\"saveFolder\":\"" + dir.File("out") + "\",\"mid\":\"1\"}\r\n");
  std::string reply = service.ReadLine();
  if (reply.find("success") == std::string::npos)
    return std::fprintf(stderr, "%s\n", reply.c_str()), 1;

  const std::string http = "http://127.0.0.1:" + std::to_string(nginx->port(0)) + "/big.bin";
  const std::string https = "https://localhost:" + std::to_string(nginx->port(1)) + "/big.bin";
  Best plain, tls;
  if (!Measure("HTTP", http, ca, dir, service, &plain) ||
      !Measure("HTTPS", https, ca, dir, service, &tls)) {
    return 1;
  }
  std::printf("\n1 GiB, best of %d   fetchsvc    curl   ratio (goal)\n", kRounds);
  std::printf("HTTP              %7.3f s %7.3f s  %.2f (<= 0.80)\n", plain.fetchsvc, plain.curl,
              plain.fetchsvc / plain.curl);
  std::printf("HTTPS             %7.3f s %7.3f s  %.2f (<= 0.90)\n", tls.fetchsvc, tls.curl,
              tls.fetchsvc / tls.curl);
  return 0;
}
