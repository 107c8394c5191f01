#include "password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

std::optional<std::string> read_line(std::FILE* in) {
  std::string line;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') return line;
    line.push_back(static_cast<char>(c));
  }
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> prompt_without_echo(std::FILE* tty, const char* prompt) {
  termios saved{};
  const int fd = ::fileno(tty);
  const bool terminal = ::tcgetattr(fd, &saved) == 0;
  // Echo goes off before the prompt shows: what is typed after it is neither
  // shown nor flushed away.
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::fputs(prompt, tty);
  std::fflush(tty);
  std::optional<std::string> line = read_line(tty);
  if (terminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
  std::fputs("\n", tty);
  return line;
}

}  // namespace

std::optional<std::string> read_password() {
  if (!::isatty(STDIN_FILENO)) return read_line(stdin);
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return std::nullopt;
  std::optional<std::string> first = prompt_without_echo(tty, "Password: ");
  std::optional<std::string> again = first ? prompt_without_echo(tty, "Password again: ") : std::nullopt;
  std::fclose(tty);
  if (!first || !again || *first != *again) {
    std::cerr << "provision-login: the two passwords differ\n";
    return std::nullopt;
  }
  return first;
}
