// SF_GETTOOLBARREG: the dock state of the two floating toolbars, kept per
// user in the registry store so each toolbar comes back where its user left
// it.
//
// Where: key Software\Vrim Software\Korvalin\Toolbars\<user id> (the current
// user, GV::CSYSTEM.SysUserId without trailing blanks), one value per
// toolbar, Toolbar<n>, holding "DOCKED,XPOS,YPOS" as decimal numbers, e.g.
// Toolbar1 = "2,120,0". One value per toolbar, because the store writes one
// value at a time whole: a save interrupted at any moment leaves the old
// state or the new, never the docking of one and the position of the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modules/qdsub1/export.h"
#include "modules/qdsub1/toolbar_group.h"

namespace qdsub1 {

inline constexpr std::int16_t kToolbarRegLoad = 1;
inline constexpr std::int16_t kToolbarRegSave = 2;
inline constexpr std::int16_t kFirstToolbar = 1;
inline constexpr std::int16_t kLastToolbar = 2;

inline constexpr std::string_view kToolbarsKey = "Software\\Vrim Software\\Korvalin\\Toolbars";

enum ToolbarRegResult : std::int32_t {
  kToolbarRegOk = 0,
  kToolbarRegNotStored = 1,     // load: nothing stored for this user and toolbar; the group is unchanged
  kToolbarRegUnreadable = 2,    // load: the stored value is not three numbers; the group is unchanged
  kToolbarRegBadMode = 3,       // neither kToolbarRegLoad nor kToolbarRegSave
  kToolbarRegBadToolbar = 4,    // not toolbar 1 or 2
  kToolbarRegUnsafeUserId = 5,  // the current user id cannot name a key (user_id.h); nothing read or written
  kToolbarRegWriteFailed = 6,   // save: the store could not be written; the old state stands
};

// Mode kToolbarRegLoad fills `group` from the store, kToolbarRegSave stores it.
QDSUB1_EXPORT ToolbarRegResult SF_GETTOOLBARREG(std::int16_t mode, std::int16_t toolbar, TOOLBARGROUP& group);

// The key holding `userId`'s toolbar values (trailing blanks removed), for
// tools that clean up after a user; empty for an unsafe id.
QDSUB1_EXPORT std::string ToolbarKeyOf(std::string_view userId);

}  // namespace qdsub1
