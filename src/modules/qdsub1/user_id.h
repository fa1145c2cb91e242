// User ids as parts of paths and registry keys. A user id names the user's
// INI file and the key of the user's toolbar state, so an id that could lead
// out of its folder or key is never used for either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modules/qdsub1/export.h"

namespace qdsub1 {

// False for an empty id (after trailing blanks are removed) and for an id
// holding '/', '\\', ':', a NUL or another control character, "..", or
// starting with '.'.
QDSUB1_EXPORT bool IsSafeUserId(std::string_view userId);

// The user's INI file: <SysDataPath>users<separator><user id>.ini, with the
// platform's separator and the id without trailing blanks. nullopt for an
// unsafe id, a blank data path, or a path longer than GV::USERINI holds.
QDSUB1_EXPORT std::optional<std::string> UserIniPath(std::string_view dataPath, std::string_view userId);

}  // namespace qdsub1
