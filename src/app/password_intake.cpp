#include "app/password_intake.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "modules/qddf/shared_value.h"

namespace app {
namespace {

constexpr const char* kPasswordKey = "pw";
constexpr const char* kFromStandardInput = "-";

// One line from standard input without its line break (and a carriage
// return before it); nullopt when the input ends before any character.
std::optional<std::string> ReadLine() {
  std::string line;
  bool any = false;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ReadPasswordLine() {
  if (isatty(STDIN_FILENO) == 0) return ReadLine();
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return ReadLine();
  // The prompt a person answers: output, not a log line.
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::optional<std::string> line = ReadLine();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return line;
}

// The variable's value. It is removed from the environment, and its
// "NAME=value" wiped where the environment held it (which is also what
// /proc/PID/environ shows): unsetenv leaves those bytes in place.
std::optional<std::string> TakeVariable(const char* name) {
  char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string taken(value);
  char* entry = value - std::strlen(name) - 1;
  const std::size_t size = std::strlen(entry);
  unsetenv(name);
  qddf::WipeBytes(entry, size);
  return taken;
}

void Wipe(std::string& text) {
  qddf::WipeBytes(text.data(), text.size());
  text.clear();
}

}  // namespace

PasswordIntake TakePassword(int argc, char** argv) {
  PasswordIntake intake;
  intake.commandLine = korv::CommandLine(argc, argv);
  std::optional<std::string> fromVariable = TakeVariable(kPasswordVariable);
  korv::HideArgumentValues(argc, argv, kPasswordKey);

  const std::optional<std::string> given = intake.commandLine.Find(kPasswordKey);
  if (given && *given == kFromStandardInput) {
    std::optional<std::string> line = ReadPasswordLine();
    if (line) {
      intake.commandLine = intake.commandLine.WithValue(kPasswordKey, *line);
      Wipe(*line);
    } else {
      intake.commandLine = intake.commandLine.WithValue(kPasswordKey, "");
      intake.problem = "pw=- asks for the password on standard input, which ended without a line";
    }
  } else if (!given && fromVariable) {
    intake.commandLine = intake.commandLine.WithValue(kPasswordKey, *fromVariable);
  }
  if (fromVariable) Wipe(*fromVariable);
  return intake;
}

}  // namespace app
