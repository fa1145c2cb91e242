// The definitions an administrator exports and imports, as one set: the menu
// definitions (SYSCONF, type SM1), the menu switches (SYSDEF TPL), each
// user's toolbar and shortcut lists (KV2, KV3) and external programs (KV4),
// and the files of the data folder's system folder (each user's menu
// settings and the menu language files).
//
// Read and written only through the data module's files, with the keys and
// in the order the launcher reads them, so a set read back is in the same
// order as the one written. Texts are kept without trailing blanks, decimal
// fields as their decimal text ("1", "0.5").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/exit_status.h"

namespace korvadmin {

// Where a definition came from in an imported file; empty for one read
// from an installation.
struct Source {
  std::string file;
  std::size_t line = 0;
  std::string Text() const { return line == 0 ? file : file + ", line " + std::to_string(line); }
};

struct MenuEntry {
  std::string progid, sortdesc, parent, name, module, icon, sysmask;
  std::int64_t type = 0, pos = 0, proc = 0, func = 0, hidden = 0;
  std::string toolbar = "0", defsetup = "0", iconno = "0", basic = "1", personal = "0";
  Source source;
};

struct MenuSwitch {
  std::string progid;
  std::string value = "1";
  Source source;
};

// One slot of a toolbar (KV2) or shortcut (KV3) list.
struct ListSlot {
  std::string userId, type;
  int slot = 0;
  std::string progid;
  Source source;
};

struct ExternalEntry {
  std::string userId, name, icon, target;  // target with the installation folder as {installation}
  std::int64_t seq = 0;
  std::string oid;  // as read; import makes new ones
  Source source;
};

struct SystemFile {
  std::string name;   // a plain file name in the system folder
  std::string bytes;  // as stored
  Source source;
};

struct DefinitionSet {
  std::vector<MenuEntry> menu;
  std::vector<MenuSwitch> switches;
  std::vector<ListSlot> listSlots;
  std::vector<ExternalEntry> externals;
  std::vector<SystemFile> systemFiles;
};

// Stands for the installation folder in an external program's target.
inline constexpr const char* kInstallationMark = "{installation}";
inline constexpr const char* kMenuType = "SM1";
inline constexpr int kListSlots = 60;
inline constexpr std::size_t kListSlotWidth = 15;

// Reads the set of the installation the calling thread's files are open on;
// `systemFolder` is its data folder's system folder, `installation` its
// folder (for {installation}).
Outcome ReadDefinitions(const std::filesystem::path& systemFolder, const std::filesystem::path& installation,
                        DefinitionSet& out);

// What replacing the installation's definitions by `wanted` changes, one
// line per group of records ("menu 001010: changed"); empty when nothing.
struct DefinitionChanges {
  std::vector<std::string> lines;
  std::size_t added = 0, changed = 0, removed = 0;
};

// Replaces the installation's definitions in the database by those of
// `wanted`, through the calling thread's files, inside the caller's write
// transaction. Records that stay as they are are left alone. The system
// files are not written here.
Outcome ReplaceDefinitions(const DefinitionSet& current, const DefinitionSet& wanted,
                           const std::filesystem::path& installation, DefinitionChanges& changes);

// The system files of `wanted` that differ from `current`, as changes.
void CompareSystemFiles(const DefinitionSet& current, const DefinitionSet& wanted,
                        DefinitionChanges& changes);

}  // namespace korvadmin
