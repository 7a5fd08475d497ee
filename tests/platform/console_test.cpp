// The console port on a real pseudo-terminal: a hidden line is read without
// being shown, a plain one is shown as typed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"

namespace kst::platform {
namespace {

struct Typed {
  std::string shown;  // what the terminal displayed
  std::string read;   // what the program read, as it reports it
};

// Runs ReadConsoleLine in a child whose standard input is a terminal, types
// `line` at it and collects what the terminal showed.
Typed TypeAt(const std::string& line, bool hidden) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::string got;
    const bool terminal = StdinIsTerminal();
    const bool ok = ReadConsoleLine(&got, hidden);
    std::printf("<%s%s%s>", terminal ? "tty:" : "", ok ? "" : "eof:", got.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  Typed typed;
  if (child < 0) return typed;
  // A hidden line is typed once the child has turned echo off (the terminal's
  // settings are shared by both ends), as a person would see the prompt.
  for (int waited = 0; hidden && waited < 5000; waited += 10) {
    termios settings{};
    if (tcgetattr(master, &settings) == 0 && !(settings.c_lflag & ECHO)) break;
    usleep(10'000);
  }
  (void)!write(master, line.data(), line.size());
  std::string output;
  char buffer[256];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  waitpid(child, nullptr, 0);
  const size_t open = output.find('<');
  typed.shown = output.substr(0, open);
  if (open != std::string::npos) typed.read = output.substr(open);
  return typed;
}

TEST(ConsoleTest, AHiddenLineIsReadWithoutBeingShown) {
  const Typed hidden = TypeAt("s3cret pass\n", true);
  EXPECT_EQ(hidden.read, "<tty:s3cret pass>");
  EXPECT_EQ(hidden.shown.find("s3cret"), std::string::npos) << hidden.shown;

  const Typed plain = TypeAt("C:\\Out\r\n", false);
  EXPECT_EQ(plain.read, "<tty:C:\\Out>");
  EXPECT_NE(plain.shown.find("C:\\Out"), std::string::npos) << plain.shown;
}

}  // namespace
}  // namespace kst::platform
