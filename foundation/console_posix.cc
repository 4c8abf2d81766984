#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "foundation/console.h"

bool PrepareConsoleInput(int fd) {
  if (!isatty(fd)) return false;
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return true;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  (void)tcsetattr(fd, TCSANOW, &mode);
  return true;
}

// libcups happens to ignore SIGPIPE too; the services do not depend on that.
void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }
