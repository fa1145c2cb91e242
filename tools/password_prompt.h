// Reads a new password for a user. At a terminal it asks twice with echo
// switched off (the terminal is put back even when the user breaks off with
// Ctrl+C); otherwise it takes one line from standard input, so scripts and
// tests can pipe it in. A password never comes from the command line and is
// never printed.
#pragma once

#include <string>
#include <string_view>

#include "modules/qddf/installation.h"
#include "tools/exit_status.h"

namespace korvadmin {

// The longest password the log-in checks, in bytes of UTF-8.
inline constexpr std::size_t kMaxPasswordLength = qddf::kMaxPasswordBytes;

struct PasswordEntry {
  Outcome outcome;
  std::string password;  // wiped by the destructor
  PasswordEntry() = default;
  PasswordEntry(const PasswordEntry&) = delete;
  PasswordEntry& operator=(const PasswordEntry&) = delete;
  PasswordEntry(PasswordEntry&&) = default;
  ~PasswordEntry();
};

PasswordEntry ReadNewPassword(std::string_view userId);

// Empty when `password` may be stored: not blank, at most kMaxPasswordLength
// bytes without its trailing blanks, no control characters.
std::string PasswordProblem(std::string_view password);

}  // namespace korvadmin
