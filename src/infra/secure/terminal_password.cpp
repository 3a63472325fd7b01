/*
 * Asks for a line on /dev/tty with echo off but the newline still echoed. It reads bytes up to a
 * newline and restores the saved modes before returning. A trailing CR is dropped.
 */
#include "infra/secure/terminal_password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios saved{};
  const bool haveTerm = tcgetattr(fd, &saved) == 0;
  if (haveTerm) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  (void)!write(fd, prompt.data(), prompt.size());
  std::string line;
  bool ended = true;
  for (char c; read(fd, &c, 1) == 1;) {
    if (c == '\n') {
      ended = false;
      break;
    }
    line.push_back(c);
  }
  if (haveTerm) tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  // ended stays true when read hits end of input or an error before any newline. An empty read
  // then means no password, while a partial line is still returned.
  if (ended && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
