// The launcher's command line, in the forms its users and desktop shortcuts
// have always used:
//   key=value  or  /key=value   a named value (key without case, the value
//                               verbatim after the first '=')
//   /switch                     a switch, present or not
// plus the usual --help, -h, /? and --version, so every program can answer
// them with its own text.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CommandLine {
 public:
  CommandLine() = default;
  // argv[0] is the program; argv is in the system's encoding (UTF-8 on Linux).
  CommandLine(int argc, const char* const* argv);
  // Arguments without the program, UTF-8.
  CommandLine(std::string program, std::vector<std::string> arguments);

  const std::string& Program() const { return program_; }
  const std::vector<std::string>& Arguments() const { return arguments_; }

  // The value of the first argument `key=value` or `/key=value`; a leading
  // '/' on `key` itself is ignored. nullopt when no argument has that key.
  std::optional<std::string> Find(std::string_view key) const;
  // As Find, with "" for a missing key.
  std::string Value(std::string_view key) const;

  // True when `/name` or `/name=...` is on the line (name without case; a
  // leading '/' on `name` itself is ignored).
  bool Has(std::string_view name) const;

  // A copy in which the first `key=value` argument carries `value` instead,
  // or, when no argument has that key, with `key=value` added at the end.
  CommandLine WithValue(std::string_view key, std::string_view value) const;

  // The command line of this process: empty until SetProcess is called.
  static const CommandLine& Process();
  // Sets the process's command line once, at start-up; false (and nothing
  // changes) when it was already set.
  static bool SetProcess(CommandLine commandLine);

 private:
  std::string program_;
  std::vector<std::string> arguments_;
};

// Overwrites, in the process's own argument memory, the value of every
// `key=value` and `/key=value` argument with 'x's, so that the process list
// (ps, /proc/PID/cmdline) no longer shows it. Read the value first: argv is
// changed in place. Returns how many arguments were changed.
int HideArgumentValues(int argc, char** argv, std::string_view key);

// Recognises --help, -h, /? and --version, the first of them on the line
// winning, so a program can print its help or version text and exit 0.
class StandardOptions {
 public:
  enum class Option { None, Help, Version };

  StandardOptions(std::string helpText, std::string versionText);

  static Option Find(const CommandLine& commandLine);

  // Prints the help or version text (with a final line break) to `out` and
  // returns the exit code 0 when one was asked for; nullopt otherwise, and
  // the program goes on.
  std::optional<int> Handle(const CommandLine& commandLine, std::ostream& out) const;

 private:
  std::string helpText_;
  std::string versionText_;
};

}  // namespace korv
