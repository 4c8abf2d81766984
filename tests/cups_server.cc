/*
 * Runs a private cupsd on a unix socket in a temporary folder and points CUPS_SERVER at it for the
 * life of the object. The constructor writes the configuration, forks the server and waits until
 * its socket accepts connections; the queue methods then run the CUPS command-line tools against
 * that socket. The destructor resumes a paused server, stops it, restores the environment and
 * deletes the folder. CUPS_SERVER belongs to the whole process, so objects that overlap must end
 * in reverse order of creation, each putting back the value it found.
 */
#include "tests/cups_server.h"

#include <cups/cups.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(10);
// sun_path is 108 bytes; leave room for "/cups.sock".
constexpr std::size_t kMaxFolderLength = 90;

// A child starts with the signal mask and dispositions of a clean process, whatever the
// caller blocked (print_lab blocks SIGTERM to read it through a signalfd).
void ResetSignals() {
  // A blocked or ignored signal stays so across exec. With SIGTERM still blocked, cupsd would not
  // react to the destructor's request to stop.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
}

void Report(const std::string& what) { std::fprintf(stderr, "cups_server: %s\n", what.c_str()); }

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  // Closed before the check, because buffered text may only reach the disk here and a full disk
  // would otherwise go unnoticed.
  out.close();
  if (!out) Report("cannot write " + path);
  return static_cast<bool>(out);
}

std::string MakeFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  // The name added below takes 16 characters, so a base of at most 70 gives a folder of at most
  // 86, and "/cups.sock" brings the socket path to 96.
  if (base.size() > kMaxFolderLength - 20) base = "/tmp";
  std::string tmpl = base + "/pos-cups-XXXXXX";
  // mkdtemp replaces the X's in place, hence the writable buffer, and creates the folder with mode
  // 0700.
  if (!mkdtemp(tmpl.data())) {
    Report("mkdtemp failed");
    return "";
  }
  return tmpl;
}

// cupsd started as root hands its children (backends, filters) to this user, and insists on
// a non-root one; the folder must be reachable by it.
struct RunAs {
  std::string user;
  std::string group;
  uid_t uid = 0;
  gid_t gid = 0;
};

bool FindRunAs(RunAs* run_as) {
  for (const char* name : {"lp", "daemon", "nobody"}) {
    if (const passwd* pw = getpwnam(name)) {
      run_as->user = name;
      run_as->uid = pw->pw_uid;
      run_as->gid = pw->pw_gid;
      const group* gr = getgrgid(pw->pw_gid);
      // A group id without an entry falls back to the user's name.
      run_as->group = gr ? gr->gr_name : name;
      return true;
    }
  }
  return false;
}

void ChownTree(const std::string& folder, const RunAs& run_as) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (chown(folder.c_str(), run_as.uid, run_as.gid) != 0) Report("chown " + folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    // lchown changes a symbolic link itself and leaves its target alone.
    if (lchown(entry.path().c_str(), run_as.uid, run_as.gid) != 0) {
      Report("chown " + entry.path().string());
    }
  }
  // mkdtemp left the folder open to its owner only; other users need to pass through it to reach
  // the socket.
  chmod(folder.c_str(), 0755);
}

// The server listens on the socket alone, and its default policy asks for no authentication, so
// the tools can add, pause and remove queues without a password.
std::string CupsdConf(const std::string& socket_path) {
  return "Listen " + socket_path +
         "\n"
         "LogLevel warn\n"
         "Browsing No\n"
         "WebInterface No\n"
         "DefaultAuthType None\n"
         "JobRetryInterval 1\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n"
         "  JobPrivateAccess all\n  JobPrivateValues none\n"
         "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
         "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
         "</Policy>\n";
}

// Spool, cache, state and log paths all lie in the private folder, apart from those of a system
// cupsd. A null `run_as` means not started as root, and then no User or Group line is written.
std::string CupsFilesConf(const std::string& folder, const RunAs* run_as) {
  std::string text;
  if (run_as) text += "User " + run_as->user + "\nGroup " + run_as->group + "\n";
  text += "ServerRoot " + folder + "\nRequestRoot " + folder + "/spool\nTempDir " + folder +
          "/spool/tmp\nCacheDir " + folder + "/cache\nStateDir " + folder + "/state\nErrorLog " +
          folder + "/log/error_log\nAccessLog " + folder + "/log/access_log\nPageLog " + folder +
          "/log/page_log\nSandboxing relaxed\n";
  return text;
}

// Connects rather than looking for the socket file, which exists from bind on, before the server
// listens.
bool SocketAnswers(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure is zeroed and its last byte is never written, so the path stays terminated.
  path.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// Runs a CUPS tool without a shell; its output goes into `output`. True when it exits 0.
bool RunTool(const std::vector<std::string>& args, std::string* output) {
  int pipe_fds[2];
  // The copies dup2 makes as descriptors 1 and 2 lose the close-on-exec flag and reach the tool,
  // while the two originals close at exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  if (pid == 0) {
    ResetSignals();
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the parent's exit handlers and stdio buffers, which the fork duplicated. Status
    // 127 makes RunTool return false when the tool cannot be run.
    _exit(127);
  }
  // While the parent held its own write end, the read loop would never see end of file.
  close(pipe_fds[1]);
  char buf[4096];
  ssize_t n;
  // The output is drained before waiting: a tool that fills the pipe would block, and a parent
  // already in waitpid would wait for it forever.
  while ((n = read(pipe_fds[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) output->append(buf, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal counts as failed, whatever it had printed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunOrReport(const std::vector<std::string>& args) {
  std::string output;
  if (RunTool(args, &output)) return true;
  std::string line;
  for (const auto& a : args) line += a + " ";
  Report("failed: " + line + "\n" + output);
  return false;
}

// Converts millimetres to PostScript points, 72 to the inch: 80 mm is 80 * 72 / 25.4, written as
// 226.77.
std::string FormatDimension(double mm) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.2f", mm * 72.0 / 25.4);
  return buf;
}

// A minimal PPD: the make and model, a default page size and resolution. SNMP supply
// queries are off, or every job to a socket:// device waits for them.
std::string MinimalPpd(const QueueOptions& options) {
  const std::string& nick = options.make_model;
  std::string ppd =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"POSTEST.PPD\"\n"
      "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"" +
      nick + "\"\n*ShortNickName: \"" + nick + "\"\n*NickName: \"" + nick +
      "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
      "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
      "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
      "*cupsSNMPSupplies: False\n";
  // Without a width the PPD names no page size. Without a length the page is square: a width of 80
  // alone gives Custom80x80mm.
  if (options.paper_width_mm > 0) {
    int length = options.paper_length_mm > 0 ? options.paper_length_mm : options.paper_width_mm;
    std::string size =
        "Custom" + std::to_string(options.paper_width_mm) + "x" + std::to_string(length) + "mm";
    std::string label =
        std::to_string(options.paper_width_mm) + " x " + std::to_string(length) + " mm";
    std::string w = FormatDimension(options.paper_width_mm);
    std::string h = FormatDimension(length);
    // PageSize and PageRegion are separate PPD options that must offer the same sizes, so both get
    // the same entry.
    for (const char* key : {"PageSize", "PageRegion"}) {
      std::string k = key;
      ppd += "*OpenUI *" + k + "/Media Size: PickOne\n*OrderDependency: 10 AnySetup *" + k +
             "\n*Default" + k + ": " + size + "\n*" + k + " " + size + "/" + label +
             ": \"\"\n*CloseUI: *" + k + "\n";
    }
    ppd += "*DefaultImageableArea: " + size + "\n*ImageableArea " + size + "/" + label +
           ": \"0 0 " + w + " " + h + "\"\n*DefaultPaperDimension: " + size + "\n*PaperDimension " +
           size + "/" + label + ": \"" + w + " " + h + "\"\n";
  }
  if (options.resolution_dpi > 0) {
    std::string dpi = std::to_string(options.resolution_dpi) + "dpi";
    ppd +=
        "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup "
        "*Resolution\n*DefaultResolution: " +
        dpi + "\n*Resolution " + dpi + "/" + dpi + ": \"\"\n*CloseUI: *Resolution\n";
  }
  // The caller's lines come last, and a newline is added when they lack one, so the final PPD line
  // is complete.
  ppd += options.ppd_extra;
  if (!ppd.empty() && ppd.back() != '\n') ppd += '\n';
  return ppd;
}

// "ipp://%2Fpath%2Fcups.sock/printers/NAME": how ipptool reaches a unix-socket server.
std::string PrinterUri(const std::string& socket_path, const std::string& name) {
  std::string uri = "ipp://";
  for (char c : socket_path) {
    if (c == '/') {
      uri += "%2F";
    } else {
      uri += c;
    }
  }
  return uri + "/printers/" + name;
}

}  // namespace

// Each failure is reported on stderr and returns early, before CUPS_SERVER is changed; the
// destructor still removes the folder if one was made.
PrivateCupsServer::PrivateCupsServer() {
  folder_ = MakeFolder();
  if (folder_.empty()) return;
  socket_path_ = folder_ + "/cups.sock";
  // The order matters: mkdir creates one level only, so /spool must come before /spool/tmp.
  for (const char* sub : {"/spool", "/spool/tmp", "/cache", "/state", "/log", "/ppd"}) {
    mkdir((folder_ + sub).c_str(), 0755);
  }
  RunAs run_as;
  bool as_root = geteuid() == 0;
  if (as_root && !FindRunAs(&run_as)) {
    Report("no non-root user to run cupsd as");
    return;
  }
  if (!WriteText(folder_ + "/cupsd.conf", CupsdConf(socket_path_)) ||
      !WriteText(folder_ + "/cups-files.conf",
                 CupsFilesConf(folder_, as_root ? &run_as : nullptr))) {
    return;
  }
  // Done after the configuration files are written and before cupsd starts, so they and the
  // folders already belong to the user it hands its children to.
  if (as_root) ChownTree(folder_, run_as);

  const char* previous = getenv("CUPS_SERVER");
  // The flag tells an unset variable from one set to an empty string, so the destructor can
  // restore either.
  had_cups_server_ = previous != nullptr;
  if (previous) previous_cups_server_ = previous;

  std::string log_path = folder_ + "/log/cupsd.out";
  pid_t pid = fork();
  if (pid < 0) {
    Report("fork failed");
    return;
  }
  if (pid == 0) {
    // cupsd must not outlive a test that crashes before the destructor runs.
    ResetSignals();
    // Linux ties this signal to the thread that forked, not the whole process, so the object must
    // be created on a thread that lives as long as the server is needed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A process group of its own lets the destructor kill the backends along with cupsd without
    // hitting the test itself.
    setpgid(0, 0);
    int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    if (log_fd >= 0) {
      dup2(log_fd, 1);
      dup2(log_fd, 2);
    }
    std::string conf = folder_ + "/cupsd.conf";
    std::string files = folder_ + "/cups-files.conf";
    // The -f option keeps cupsd in the foreground, so the forked process stays the server and pid_
    // remains the one to signal and wait for.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;

  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!SocketAnswers(socket_path_)) {
    int status = 0;
    // A cupsd that exits early, for instance over its configuration, is noticed on the next round
    // of 20 ms rather than after the full 30 seconds.
    if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      Report("cupsd did not start; its log:\n" + [&] {
        std::ifstream in(log_path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream err(folder_ + "/log/error_log");
        text.append((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        return text;
      }());
      // Tells the destructor that there is no process to stop and no environment to restore.
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Set only once the server answers, so libcups calls in this process are not sent to a socket
  // nobody serves.
  setenv("CUPS_SERVER", socket_path_.c_str(), 1);
  // libcups caches the server name per thread; make it read CUPS_SERVER again.
  cupsSetServer(nullptr);
}

// A stopped process keeps its listening socket, so clients can still connect through the kernel's
// backlog but get no answer, as with a server that hangs.
void PrivateCupsServer::Hang() {
  if (pid_ > 0 && kill(pid_, SIGSTOP) == 0) hung_ = true;
}

void PrivateCupsServer::Resume() {
  if (pid_ > 0 && hung_) kill(pid_, SIGCONT);
  hung_ = false;
}

PrivateCupsServer::~PrivateCupsServer() {
  Resume();  // a stopped cupsd would not act on SIGTERM
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // Polls so that a cupsd ignoring SIGTERM can be killed after 10 seconds; the waitpid after
    // SIGKILL then reaps it, leaving no zombie.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Backends it started run in its process group.
    kill(-pid_, SIGKILL);
    pid_ = -1;
    // Reached only when the constructor got as far as setting the variable, as its failure paths
    // leave pid_ not positive.
    if (had_cups_server_) {
      setenv("CUPS_SERVER", previous_cups_server_.c_str(), 1);
    } else {
      unsetenv("CUPS_SERVER");
    }
    cupsSetServer(nullptr);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    // The error_code overload does not throw on a file it cannot remove, as an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(folder_, ec);
  }
}

bool PrivateCupsServer::AddQueue(const std::string& name, const QueueOptions& options) {
  // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
  // before it would ask for encryption.
  std::vector<std::string> args = {"lpadmin", "-h", socket_path_, "-p",
                                   name,      "-E", "-v",         options.device_uri};
  if (!options.description.empty()) {
    args.insert(args.end(), {"-D", options.description});
  }
  // Without a make and model the queue is raw and has no PPD, so paper and resolution are passed
  // as option defaults; a width of 58 alone gives om_pos_58x58mm. Otherwise the generated PPD
  // carries them.
  if (options.make_model.empty()) {
    args.insert(args.end(), {"-m", "raw"});
    if (options.paper_width_mm > 0) {
      int length = options.paper_length_mm > 0 ? options.paper_length_mm : options.paper_width_mm;
      std::string size =
          std::to_string(options.paper_width_mm) + "x" + std::to_string(length) + "mm";
      args.insert(args.end(), {"-o", "media-default=om_pos_" + size});
    }
    if (options.resolution_dpi > 0) {
      args.insert(
          args.end(),
          {"-o", "printer-resolution-default=" + std::to_string(options.resolution_dpi) + "dpi"});
    }
  } else {
    std::string ppd_path = folder_ + "/" + name + ".ppd.in";
    if (!WriteText(ppd_path, MinimalPpd(options))) return false;
    args.insert(args.end(), {"-P", ppd_path});
  }
  // Stops at the first step that fails and undoes nothing, so a false result can leave the queue
  // in place.
  return RunOrReport(args) && RunOrReport({"cupsenable", "-h", socket_path_, name}) &&
         RunOrReport({"cupsaccept", "-h", socket_path_, name});
}

bool PrivateCupsServer::RemoveQueue(const std::string& name) {
  return RunOrReport({"lpadmin", "-h", socket_path_, "-x", name});
}

// The queue stops printing but still takes jobs, which wait until Enable is called.
bool PrivateCupsServer::Disable(const std::string& name) {
  return RunOrReport({"cupsdisable", "-h", socket_path_, name});
}

bool PrivateCupsServer::Enable(const std::string& name) {
  return RunOrReport({"cupsenable", "-h", socket_path_, name});
}

// Sends the IPP request itself through ipptool, which replaces $uri with the printer URI from its
// command line. `reasons` goes into the request as written, so it must be in ipptool's keyword
// syntax. The STATUS line makes any other answer from the server a failed test, and so a false
// result.
bool PrivateCupsServer::SetStateReasons(const std::string& name, const std::string& reasons) {
  std::string test_path = folder_ + "/state-reasons.test";
  std::string test =
      "{\n  OPERATION CUPS-Add-Modify-Printer\n  GROUP operation-attributes-tag\n"
      "  ATTR charset attributes-charset utf-8\n"
      "  ATTR naturalLanguage attributes-natural-language en\n"
      "  ATTR uri printer-uri $uri\n  ATTR name requesting-user-name root\n"
      "  GROUP printer-attributes-tag\n  ATTR keyword printer-state-reasons " +
      reasons + "\n  STATUS successful-ok\n}\n";
  if (!WriteText(test_path, test)) return false;
  return RunOrReport({"ipptool", "-q", PrinterUri(socket_path_, name), test_path});
}
