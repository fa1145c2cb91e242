// A user's own change of password: the installation's rule for new
// passwords, and the change itself, which stores only the new password's
// Argon2id hash.
//
// The rule is read from the installation's korvalin.ini:
//
//   [Security]  PasswordMinLength=8     characters, at least 1
//               PasswordMinClasses=2    of: lower-case letters, upper-case
//                                       letters, digits, anything else (1 to 4)
//
// Whatever the settings, a new password is at most kMaxPasswordBytes bytes
// (installation.h: what a log-in takes), holds no control characters, and
// differs from the user id and from the old password.
//
// Threads: every function may run on any runtime thread; ChangePassword uses
// the calling thread's connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qddf {

// The highest PasswordMinLength an installation may ask for.
inline constexpr int kPasswordMinLengthLimit = 64;

struct PasswordRule {
  std::size_t minLength = 8;
  int minClasses = 2;
};

// The rule of the installation whose korvalin.ini is `iniFile` (GV::CSYSTEM's
// SysIniFile); the defaults above for a missing file or unreadable values.
PasswordRule ReadPasswordRule(const std::string& iniFile);

// The rule in words, for the person choosing a password.
std::string DescribePasswordRule(const PasswordRule& rule);

// Empty when `newPassword` keeps the rule; else why not, in a sentence.
// Trailing blanks are not part of a password.
std::string PasswordProblem(const PasswordRule& rule, std::string_view userId, std::string_view oldPassword,
                            std::string_view newPassword);

enum class PasswordChange : std::int32_t {
  Changed = 0,
  WrongOldPassword,  // the old password does not match, or the user is switched off or gone
  ChangedMeanwhile,  // the stored password changed between the check and the store
  Failed,            // the database could not be read or written, or hashing failed
};

// Checks `oldPassword` against the user's stored hash and replaces it with a
// hash of `newPassword` in one step: the new hash is stored only if the one
// that was checked is still there and the user is still switched on. The
// rule is the caller's to apply first. `why` gets a reason for Failed.
PasswordChange ChangePassword(std::string_view userId, std::string_view oldPassword,
                              std::string_view newPassword, std::string& why);

}  // namespace qddf
