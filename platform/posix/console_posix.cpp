// The console on a POSIX terminal.
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace kst::platform {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadConsoleLine(std::string* line, bool hidden) {
  termios saved{};
  // Echo is turned off only when hiding was asked for and stdin's terminal settings could be read;
  // on a pipe the line is read as it is.
  const bool quiet = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL keeps the Enter key's newline visible while the typed characters stay hidden.
    silent.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  line->clear();
  bool got = false;
  for (int c; (c = std::getchar()) != EOF;) {
    got = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  // Drops the carriage return of CRLF input.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // True when any character was read, even for an empty line; false only at end of input with
  // nothing read.
  return got;
}

}  // namespace kst::platform
