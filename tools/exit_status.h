// The exit statuses of korvadmin, so scripts can tell a refused request from
// a broken one. Listed in --help and docs/korvadmin.md; keep all three in step.
// `check` has statuses of its own: 0 clean, 1 something reported, 2 could not check.
#pragma once

#include <string>
#include <utility>

namespace korvadmin {

enum class ExitStatus : int {
  Ok = 0,
  Failed = 1,              // a file, the database or password hashing failed
  Usage = 2,               // unknown command, missing or surplus arguments, bad user id
  InstallationState = 3,   // init: the folder already holds an installation;
                           // user commands: no installation at the folder
  UserState = 4,           // user add: the user exists; passwd/remove: no such user
  PasswordRefused = 5,     // empty, too long, the two entries differ, or none could be read
  DefinitionsRefused = 6,  // import: a mistake in the file, or definitions that would break the menu
};

// What a command hands back to main: the status and, when it is not Ok, the
// message for standard error.
struct Outcome {
  ExitStatus status = ExitStatus::Ok;
  std::string message;

  static Outcome Success() { return {}; }
  static Outcome Fail(ExitStatus status, std::string message) { return {status, std::move(message)}; }
  bool ok() const { return status == ExitStatus::Ok; }
};

}  // namespace korvadmin
