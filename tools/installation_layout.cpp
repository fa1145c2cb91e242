/*
 * Decides which user ids may become file names and builds the two per-user settings paths; the
 * path methods append ".ini" without checking the id themselves.
 */
#include "tools/installation_layout.h"

namespace korvadmin {
namespace {

// Compares ASCII ranges, so the locale plays no part and a letter such as "é" is refused.
bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string UserIdProblem(std::string_view userId) {
  if (userId.empty()) {
    return "a user id may not be empty";
  }
  if (userId.size() > kMaxUserIdLength) {
    return "a user id has at most " + std::to_string(kMaxUserIdLength) + " characters";
  }
  // As '.' is allowed further on, this test is what keeps out "." and ".." as ids.
  if (!IsLetterOrDigit(userId.front())) {
    return "a user id starts with a letter or a digit";
  }
  for (const char c : userId) {
    if (!IsLetterOrDigit(c) && c != '_' && c != '-' && c != '.') {
      return "a user id holds only letters, digits, '_', '-' and '.'";
    }
  }
  return {};
}

std::filesystem::path InstallationLayout::UserMenuIni(std::string_view userId) const {
  return SystemFolder() / (std::string(userId) + ".ini");
}

std::filesystem::path InstallationLayout::UserIni(std::string_view userId) const {
  return UsersFolder() / (std::string(userId) + ".ini");
}

}  // namespace korvadmin
