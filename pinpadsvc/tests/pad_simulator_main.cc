// padsim: a simulated PIN pad for the demo. Opens a pseudo-terminal, links
// <ports folder>/COM<n> to its slave side and plays a pad that answers every frame until
// it is told to stop (SIGTERM or SIGINT). With a baud rate it answers only at that rate.
//
//   padsim <ports folder> <COM number> [baud rate]
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pinpadsvc/tests/pad_simulator.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: padsim <ports folder> <COM number> [baud rate]\n");
    return 2;
  }
  int master = -1;
  int slave = -1;  // held open so the pty lives between the service's opens
  char slave_name[256];
  if (openpty(&master, &slave, slave_name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::string link = std::string(argv[1]) + "/COM" + argv[2];
  unlink(link.c_str());
  if (symlink(slave_name, link.c_str()) != 0) {
    std::perror("symlink");
    return 1;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  {
    PadSimulator pad(master);
    if (argc == 4) pad.SetLineSpeed(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    std::printf("padsim: COM%s is %s\n", argv[2], slave_name);
    std::fflush(stdout);
    while (!g_stop) pause();
  }
  unlink(link.c_str());
  close(slave);
  close(master);
  return 0;
}
