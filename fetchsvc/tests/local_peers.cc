/*
 * Plays the server side of a transfer on the loopback interface, either as a real nginx child
 * process or as a thread that sends scripted bytes. The nginx variant writes its configuration
 * into a scratch directory, starts the child and probes until its ports accept. The scripted
 * variant handles one connection at a time; its waits and pauses also watch a stop pipe, which the
 * destructor fires before it joins the thread. The mutex guards the last request, which the
 * serving thread writes and the test reads.
 */
#include "fetchsvc/tests/local_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using std::chrono::milliseconds;

// Port 0, left by the zeroed address, lets the kernel choose a free port, and getsockname reads
// the choice back. On failure the result is -1 and *port is unchanged.
int ListenOnLoopback(std::uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

bool Accepts(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `fd` is readable or the stop pipe fires; false on stop.
bool WaitReadable(int fd, int stop_fd, int timeout_ms = -1) {
  pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    int n = poll(p, 2, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    // A time-out also gives false, so callers treat a silent client like a stop.
    if (n <= 0) return false;
    // Stop wins when both are ready. A hang-up or error on `fd` counts as readable, so the
    // caller's next call on it reports the condition.
    return (p[1].revents & POLLIN) == 0;
  }
}

// Pauses for `pause`; true when the stop pipe fired meanwhile.
bool StopFor(int stop_fd, milliseconds pause) {
  pollfd p{stop_fd, POLLIN, 0};
  // poll serves as a sleep that the stop pipe can cut short; 0 means that the pause ran its full
  // length.
  return poll(&p, 1, static_cast<int>(pause.count())) > 0;
}

std::size_t ContentLength(const std::string& header_block) {
  std::string lower = header_block;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // The leading line break ties the match to the start of a header line. The pattern is 17
  // characters long, so parsing starts behind the colon: "Content-Length: 12" gives 12, and no
  // such header gives 0.
  std::size_t at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag) {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
  // mkdtemp replaces the X's in place. If it fails, path_ is not set and the destructor has
  // nothing to remove.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool MakeTestCertificates(const std::string& source_root, const std::string& dir) {
  // The quotes keep paths with spaces whole; neither path may contain a single quote itself.
  std::string command =
      "bash '" + source_root + "/fetchsvc/tests/make_test_certs.sh' '" + dir + "'";
  return system(command.c_str()) == 0;
}

// Tries three times, since another process can take a port between its release here and nginx's
// bind. Each attempt uses a new directory and new ports, and leaving the loop body destroys the
// failed server, which stops a child still running. After the last attempt the result is null and
// *error holds that attempt's log.
std::unique_ptr<NginxServer> NginxServer::Start(const std::string& root,
                                                const std::vector<NginxSite>& sites,
                                                std::string* error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::unique_ptr<NginxServer> server(new NginxServer);
    server->dir_ = std::make_unique<ScratchDir>("nginx");
    const std::string& dir = server->dir_->path();
    // Ports the kernel picks; they are free again once these sockets close.
    std::vector<int> holders;
    for (std::size_t i = 0; i < sites.size(); ++i) {
      std::uint16_t port = 0;
      // The sockets stay open until every site has its port, so the kernel cannot hand out the
      // same one twice.
      holders.push_back(ListenOnLoopback(&port));
      server->ports_.push_back(port);
    }
    for (int fd : holders) close(fd);

    std::ofstream conf(dir + "/nginx.conf");
    // With both modes off nginx stays in the forked process itself, so pid_ is the server and
    // signalling it is enough.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir
         << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
         << "events { worker_connections 64; }\nhttp {\n  access_log off;\n"
         << "  default_type application/octet-stream;\n  sendfile on;\n";
    // The built-in temp directories may not be writable for the user running the tests.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf << "  " << temp << "_temp_path " << dir << "/" << temp << ";\n";
    }
    for (std::size_t i = 0; i < sites.size(); ++i) {
      conf << "  server {\n    listen 127.0.0.1:" << server->ports_[i];
      // Each branch leaves its last directive open; the semicolon written afterwards ends either
      // the listen line or the key line.
      if (!sites[i].cert_file.empty()) {
        conf << " ssl;\n    ssl_certificate " << sites[i].cert_file << ";\n    ssl_certificate_key "
             << sites[i].key_file;
      }
      conf << ";\n    root " << root << ";\n  }\n";
    }
    conf << "}\n";
    // Flushes the text to the file before the child reads it.
    conf.close();

    pid_t pid = fork();
    if (pid == 0) {
      // nginx must not outlive a test process that dies before its teardown.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execlp("nginx", "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(), "-e",
             (dir + "/error.log").c_str(), static_cast<char*>(nullptr));
      // Reached only if exec failed; _exit skips the exit handlers and stream flushes that belong
      // to the parent.
      _exit(127);
    }
    server->pid_ = pid;
    // 200 rounds with 50 ms pauses give nginx roughly 10 s to come up.
    for (int i = 0; i < 200; ++i) {
      bool all = true;
      for (std::uint16_t port : server->ports_) all = all && Accepts(port);
      if (all) return server;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        // The child is already reaped, so the destructor must not signal a pid that may since have
        // been reused.
        server->pid_ = -1;
        break;
      }
      usleep(50 * 1000);
    }
    *error = "nginx did not start: " + ReadAll(dir + "/error.log");
  }
  return nullptr;
}

NginxServer::~NginxServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Allows about 5 s for an orderly exit before SIGKILL; waitpid also reaps the child, which would
  // otherwise stay a zombie.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(50 * 1000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// "ab" becomes {"a", "b"}; used as a script's pieces, this makes one send per byte.
std::vector<std::string> EveryByte(const std::string& bytes) {
  std::vector<std::string> pieces;
  for (char c : bytes) pieces.emplace_back(1, c);
  return pieces;
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  listen_fd_ = ListenOnLoopback(&port_);
  if (pipe2(stop_fds_, O_CLOEXEC) != 0) stop_fds_[0] = stop_fds_[1] = -1;
  // Started last, because Serve uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  (void)!write(stop_fds_[1], "x", 1);
  // The stop byte has to be written first, as Serve can wait without limit. Nobody reads it, so
  // the pipe stays readable and later waits stop too. The descriptors are closed only once the
  // thread is done with them.
  thread_.join();
  close(listen_fd_);
  close(stop_fds_[0]);
  close(stop_fds_[1]);
}

std::string ScriptedHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string ScriptedHttpServer::TlsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::string ScriptedHttpServer::LastRequest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_request_;
}

void ScriptedHttpServer::Serve() {
  while (WaitReadable(listen_fd_, stop_fds_[0])) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    // Otherwise small pieces could be held back and merged, hiding the script's splits from the
    // client.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ServeOne(fd);
    close(fd);
  }
}

void ScriptedHttpServer::ServeOne(int fd) {
  std::string request;
  // The whole request size, once the header is known.
  std::size_t wanted = script_.at_accept ? 0 : std::string::npos;
  char buf[4096];
  // `wanted` starts as the largest value, so reading goes on until the header's end is found; with
  // at_accept it is 0 and the reply goes out without reading.
  while (request.size() < wanted) {
    if (!WaitReadable(fd, stop_fds_[0], 10000)) return;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<std::size_t>(n));
    std::size_t end = request.find("\r\n\r\n");
    // For "GET / HTTP/1.1" and a blank line, `end` is 14 and `wanted` 14 + 4 + 0 = 18. The end + 2
    // keeps the last header's line break in the block.
    if (end != std::string::npos) wanted = end + 4 + ContentLength(request.substr(0, end + 2));
  }
  {
    // Stored before the reply starts, so a client that has seen reply bytes to a complete request
    // finds that request here.
    std::lock_guard<std::mutex> lock(mutex_);
    last_request_ = request;
  }
  for (std::size_t i = 0; i < script_.pieces.size(); ++i) {
    if (i > 0 && script_.gap.count() > 0 && StopFor(stop_fds_[0], script_.gap)) return;
    const std::string& piece = script_.pieces[i];
    // The socket is blocking, so a short count means the connection failed and the remaining
    // pieces are pointless.
    if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) {
      return;
    }
  }
  // A stall holds the connection until the client gives up or the server stops.
  while (script_.stall && WaitReadable(fd, stop_fds_[0]) && recv(fd, buf, sizeof buf, 0) > 0) {
  }
}
