// The user's own toolbar, as the user arranges it: the list of functions on
// the user toolbar read and written as the user's toolbar definition record
// (SYSDEF type "KV2", CODE the user id, TEXT 60 slots of 15 characters, each
// a program id), the same record LoadUserToolbar reads.
//
// A user without a record of their own (or whose record names nothing of
// the toolbar list) has the default toolbar; the first change writes a record
// of their own holding the default toolbar's functions with that change (and
// any functions of other systems a record of theirs named before), and
// a reset removes the record so the default toolbar comes back. Each change
// is one write transaction: another launcher, or a crash in the middle of
// it, sees the old list or the new one, never a mix. After a change the user
// toolbar reloads itself at once (EVT_REFRESH_USER_TOOLBAR to its thread).
//
// Functions on the list are kept in slot order and written from slot 1 on
// without gaps; a slot naming a function that is not on this installation's
// toolbar list is kept as it is, since it may be a function of another system.
// An empty list cannot be stored (the loader shows the default toolbar for
// it), so removing the last function is the same as a reset.
//
// Runs on the calling thread with its own SYSDEF instance; reads TOOLBARQ.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fixed_text.h"

namespace toolbar {

inline constexpr std::size_t kUserToolbarSlots = 60;
inline constexpr std::size_t kProgramIdWidth = 15;

enum class ToolbarEdit {
  Saved,                // written, the toolbar told to reload
  AlreadyThere,         // the function is on the toolbar already
  Full,                 // all 60 places are taken
  NotAToolbarFunction,  // the function is not on the toolbar list
  NoUser,               // no user is logged in
  Failed,               // the database refused; nothing was changed
};

struct UserToolbarList {
  std::vector<std::string> programIds;  // in toolbar order
  bool ownRecord = false;               // false: the default toolbar
};

// The functions on `userId`'s toolbar now.
UserToolbarList ReadUserToolbar(const korv::FixedText<15>& userId);
// Makes `programIds` the user's toolbar (see above for an empty list).
ToolbarEdit WriteUserToolbar(const korv::FixedText<15>& userId, const std::vector<std::string>& programIds);
// Puts `programId` at the end of the user's toolbar.
ToolbarEdit AddToUserToolbar(const korv::FixedText<15>& userId, std::string_view programId);
// Gives the user the default toolbar again.
ToolbarEdit ResetUserToolbar(const korv::FixedText<15>& userId);

// Whether `programId` is on the toolbar list (TOOLBARQ), so a button can show it.
bool IsToolbarFunction(std::string_view programId);
// A sentence for the user about the outcome of a change to the function `name`.
std::string DescribeToolbarEdit(ToolbarEdit edit, std::string_view name);

// Tells the running user toolbar to reload (the same as a module's refresh request).
void RefreshUserToolbar();

}  // namespace toolbar
