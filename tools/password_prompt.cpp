/*
 * Gets a new password from a terminal or a pipe and checks it before handing it back. On a
 * terminal, ReadNewPassword saves the settings in a global, installs signal handlers and calls
 * ReadHidden twice; the handler relies on that order to restore the echo. Both paths end in
 * PasswordProblem, and the caller must look at the outcome before using the password. The saved
 * settings and handlers belong to the whole process, so two prompts must not run at once.
 */
#include "tools/password_prompt.h"

#include <csignal>
#include <cstdio>
#include <iostream>

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core/text.h"

namespace korvadmin {
namespace {

// The terminal settings to put back if a signal arrives while echo is off.
// Written before the handler is installed, read only by it.
struct termios gSavedTerminal;
// Of a type that a signal handler may read at any moment; it is nonzero from just before echo goes
// off until just after it is back.
volatile std::sig_atomic_t gEchoOff = 0;

extern "C" void RestoreTerminalAndExit(int signal) {
  if (gEchoOff != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
  }
  // Raising the signal again under its default action ends the process by that signal, so the
  // calling shell sees an interruption and not an ordinary exit.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Wipe(std::string& text) {
  // The bytes are overwritten before clear, which only resets the length; sodium_memzero is used
  // because the compiler may not drop it.
  if (!text.empty()) {
    sodium_memzero(text.data(), text.size());
  }
  text.clear();
}

// One line from standard input; false at the end of input or on an error.
bool ReadLine(std::string& line) {
  line.clear();
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (c == '\n') {
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a newline still counts. An empty line ended by a newline returned true
  // above, so false means that nothing came before the end.
  return !line.empty();
}

bool ReadHidden(const char* prompt, std::string& line) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios quiet = gSavedTerminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // Still echoes the newline, so the cursor moves on after Enter although the password stays
  // hidden.
  quiet.c_lflag |= ECHONL;
  // Set before the terminal changes, so a signal arriving between the two lines still restores it.
  gEchoOff = 1;
  // TCSAFLUSH also discards input typed before the prompt, which would otherwise be taken as part
  // of the password.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  const bool read = ReadLine(line);
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
  gEchoOff = 0;
  return read;
}

}  // namespace

PasswordEntry::~PasswordEntry() { Wipe(password); }

std::string PasswordProblem(std::string_view password) {
  const std::string_view significant = korv::ClipRight(password);
  if (significant.empty()) {
    return "the password may not be empty";
  }
  if (significant.size() > kMaxPasswordLength) {
    return "a password has at most " + std::to_string(kMaxPasswordLength) + " bytes (UTF-8)";
  }
  for (const char c : significant) {
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be negative there and be
    // refused as a control character.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return "a password may not hold control characters";
    }
  }
  return {};
}

PasswordEntry ReadNewPassword(std::string_view userId) {
  PasswordEntry entry;
  if (isatty(STDIN_FILENO) == 0) {
    if (!ReadLine(entry.password)) {
      entry.outcome = Outcome::Fail(ExitStatus::PasswordRefused, "no password on standard input");
      return entry;
    }
    // Piped text with CRLF line ends leaves a carriage return, which the control character check
    // would refuse.
    if (!entry.password.empty() && entry.password.back() == '\r') {
      entry.password.pop_back();
    }
  } else {
    if (tcgetattr(STDIN_FILENO, &gSavedTerminal) != 0) {
      entry.outcome = Outcome::Fail(ExitStatus::PasswordRefused, "cannot switch off the terminal's echo");
      return entry;
    }
    auto* previousInt = std::signal(SIGINT, RestoreTerminalAndExit);
    auto* previousTerm = std::signal(SIGTERM, RestoreTerminalAndExit);
    const std::string prompt = "New password for " + std::string(userId) + ": ";
    std::string again;
    // The second prompt is skipped if the first one got no input.
    const bool read =
        ReadHidden(prompt.c_str(), entry.password) && ReadHidden("Repeat the password: ", again);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    const bool same = read && again == entry.password;
    Wipe(again);
    if (!read) {
      entry.outcome = Outcome::Fail(ExitStatus::PasswordRefused, "no password was entered");
      return entry;
    }
    if (!same) {
      entry.outcome =
          Outcome::Fail(ExitStatus::PasswordRefused, "the two passwords differ; nothing was changed");
      return entry;
    }
  }
  if (std::string problem = PasswordProblem(entry.password); !problem.empty()) {
    entry.outcome = Outcome::Fail(ExitStatus::PasswordRefused, std::move(problem));
  }
  return entry;
}

}  // namespace korvadmin
