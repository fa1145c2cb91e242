// Where the pieces of an installation live, as the launcher and the data
// module look for them:
//
//   DIR/korvalin.ini              system settings ([System], [Database], [Security])
//   DIR/korvalin.db               the SQLite database
//   DIR/data/system/<ID>.ini      a user's menu settings ([Language])
//   DIR/data/system/<file>        the menu language files
//   DIR/data/users/<ID>.ini       a user's own settings (GV::USERINI)
//
// Every per-user path goes through ValidUserId first, so a user id can only
// ever name a file directly inside its folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvadmin {

inline constexpr const char* kSystemIniName = "korvalin.ini";
inline constexpr const char* kDatabaseName = "korvalin.db";
inline constexpr const char* kDataFolderName = "data";
inline constexpr const char* kSystemFolderName = "system";
inline constexpr const char* kUsersFolderName = "users";

// The width of SysUserId, which the launcher keeps the logged-in user in.
inline constexpr std::size_t kMaxUserIdLength = 15;

// Empty when `userId` may be used: 1 to 15 characters, letters, digits, '_',
// '-' and '.', starting with a letter or a digit. Otherwise why not.
std::string UserIdProblem(std::string_view userId);

struct InstallationLayout {
  std::filesystem::path folder;
  // korvalin.ini's DataPath; a new installation's is folder/data.
  std::filesystem::path dataFolder;

  static InstallationLayout ForNewFolder(const std::filesystem::path& folder) {
    return {folder, folder / kDataFolderName};
  }

  std::filesystem::path SystemIni() const { return folder / kSystemIniName; }
  std::filesystem::path Database() const { return folder / kDatabaseName; }
  std::filesystem::path DataFolder() const { return dataFolder; }
  std::filesystem::path SystemFolder() const { return dataFolder / kSystemFolderName; }
  std::filesystem::path UsersFolder() const { return dataFolder / kUsersFolderName; }
  // Only for ids that passed UserIdProblem.
  std::filesystem::path UserMenuIni(std::string_view userId) const;
  std::filesystem::path UserIni(std::string_view userId) const;
};

}  // namespace korvadmin
