// Where a user's menu settings and the menu language file live: both in the
// installation's "system" folder under its data path.
//
// A name taken from outside (the user id, the language file name from the
// user's settings) never leads the path out of that folder: a name that is
// empty, starts with a dot, or holds "/", "\", ":", ".." or a NUL byte gives
// no path at all, and the caller goes on as if the file were missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace menu {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

inline constexpr std::string_view kSystemFolder = "system";
inline constexpr std::string_view kMenuIniExtension = ".ini";

// True when `name` (trailing blanks removed) can stand as one file name
// inside the system folder.
bool IsPlainFileName(std::string_view name);

// dataPath + "system" + separator + name, trailing blanks of both removed;
// nullopt for an empty data path or a name that is not a plain file name.
std::optional<std::string> SystemFilePath(std::string_view dataPath, std::string_view name);

// The user's menu settings file: SystemFilePath of the user id + ".ini".
std::optional<std::string> MenuIniPath(std::string_view dataPath, std::string_view userId);

}  // namespace menu
