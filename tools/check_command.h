// `korvadmin check`: every menu, toolbar, shortcut and external-program
// definition the launcher will not show or cannot run, each once, with why.
//
// Nothing here decides that on its own: the launcher's loader and builder
// build the menus of the chosen system position on a frame nobody sees, the
// toolbar loaders load each user's lists, the dispatcher's table names the
// modules it knows and the module loader tries their libraries. The check
// then compares what they made with the definitions and says, for each one
// left out, which of the launcher's rules left it out.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/definition_set.h"
#include "tools/exit_status.h"

namespace korvadmin {

class LauncherSession;

enum class ProblemKind {
  Hidden,
  Masked,
  Duplicate,
  NoTopLevel,
  Loop,
  SwitchedOff,
  BelowSwitchedOff,
  BelowNotShown,
  TypeMakesNothing,
  StandardItemTooDeep,
  UnknownModule,
  ModuleMissing,
  ToolbarSlot,
  Shortcut,
  StartupValue,
  ExternalProgram,
  SwitchWithoutItem,
  LanguageEntryWithoutItem,
  LanguageFileMissing,
  NotMade,
};

// The name of a kind in the table and the JSON ("loop", "module-missing").
std::string_view KindName(ProblemKind kind);

// What a problem is about, precisely enough to find it again in a file.
struct ProblemSubject {
  enum class Kind { Menu, Switch, Slot, External, SystemFile, Desktop };
  Kind kind = Kind::Menu;
  std::string first;       // Menu: sort description; Switch: program id; Slot, External: user id; SystemFile,
                           // Desktop: file
  std::string second;      // Slot: KV2 or KV3; SystemFile: the key
  std::size_t number = 0;  // Menu: which of the records of that sort description (from 0); Slot: the slot;
                           // External: which of the user's records (from 0)
};

struct Problem {
  ProblemKind kind;
  std::string definition;  // "menu 001010", "toolbar of DEMO, slot 7", ...
  std::string reason;
  std::string item;  // the item number it is about, when there is one
  std::string user;  // the user whose definition it is, when it is one
  // The definitions import refuses: a menu they would break for everybody
  // (a loop, a duplicate, a parent that is not defined, an item that runs
  // nothing). The rest are shown as warnings.
  bool breaksMenu = false;
  ProblemSubject subject;
};

struct CheckRequest {
  std::int16_t system = 7;
  std::filesystem::path modulesFolder;                // the launcher's own when empty
  std::string dataPath;                               // the session's when empty
  std::vector<std::filesystem::path> desktopFolders;  // desktop entries that may start korvapp
};

// Checks the definitions of the installation `session` is open on; the
// definitions as ReadDefinitions gave them. Problems in the order:
// menu definitions in the order the launcher reads them, then users'
// toolbars, shortcuts and external programs by user, switch rows, language
// files, desktop entries.
Outcome CheckDefinitions(LauncherSession& session, const DefinitionSet& definitions,
                         const CheckRequest& request, std::vector<Problem>& problems);

// The problems as a table for people, and as JSON for scripts.
void WriteProblemTable(const std::vector<Problem>& problems, std::int16_t system, std::ostream& out);
void WriteProblemJson(const std::vector<Problem>& problems, std::int16_t system, std::ostream& out);

// The desktop-entry folders of the person running korvadmin:
// $XDG_DATA_HOME/applications (else ~/.local/share/applications) and the
// desktop ($XDG_DESKTOP_DIR, else ~/Desktop).
std::vector<std::filesystem::path> UserDesktopFolders();

// A JSON string literal of `text`.
std::string JsonString(std::string_view text);

}  // namespace korvadmin
