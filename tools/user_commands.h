// `korvadmin user add|passwd|remove|list`: who may log in to an
// installation. The installation is the folder given with home=DIR, else
// the one in KORVALIN_HOME. Passwords are read by ReadNewPassword and stored
// only as the data module's hash.
//
// Besides the log-in, a user owns two settings files, which add creates
// when they are missing and remove deletes:
//   data/users/<ID>.ini   [User] Name, [UserPreference], [MyWorkPlace], [Activity]
//   data/system/<ID>.ini  [Language] Menu, MenuLanguageFile
// remove also deletes the user's toolbar, shortcut and external-program
// definitions, so a new user given the same id later starts afresh.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/exit_status.h"

namespace korvadmin {

struct UserRequest {
  std::filesystem::path installation;
  std::string userId;
  std::optional<std::string> name;  // add only
};

Outcome AddUser(const UserRequest& request);
Outcome ChangePassword(const UserRequest& request);
Outcome RemoveUser(const UserRequest& request);
// One line a user: id, "enabled" or "disabled", and the name.
Outcome ListUsers(const std::filesystem::path& installation, std::ostream& out);

}  // namespace korvadmin
