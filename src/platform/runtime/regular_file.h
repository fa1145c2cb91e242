// Reading the files the launcher's settings, languages and window definitions
// come from, without ever waiting for them.
//
// A named pipe, a device or a folder in place of such a file would block the
// reading thread at its open (a pipe waits for a writer that never comes) or
// feed it endless bytes, and the launcher would hang before any window or
// message. So a file is opened without blocking, looked at, and read only
// when it is a regular file; anything else is refused with what it is.
#pragma once

#include <string>

namespace korv {

struct FileRead {
  enum class Outcome {
    Read,        // `bytes` holds the whole file
    Missing,     // there is nothing of that name
    Refused,     // not a regular file; `problem` says what it is
    Unreadable,  // a regular file that could not be read; `problem` says why
  };
  Outcome outcome = Outcome::Missing;
  std::string bytes;
  std::string problem;  // "it is a named pipe, not a regular file"
};

FileRead ReadRegularFile(const std::string& path);

// Empty when `path` is a regular file or there is nothing of that name; else
// what it is, as FileRead::problem says it. Looks without opening.
std::string NotARegularFile(const std::string& path);

// Tells the user, once for each path in the life of the process, that a
// file was refused: a warning message box, or standard error without a
// display. Call it with no lock held: the box waits for the person.
void ReportRefusedFile(const std::string& path, const std::string& problem);

}  // namespace korv
