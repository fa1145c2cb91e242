// The demo installation's seed (data/demo/): read and checked as a whole
// before anything is written, then stored in one database transaction, so a
// mistake in an edited seed file leaves no half-filled installation.
//
//   companies.csv          code,name                       -> user_com
//   users.csv              user_id,password,name,enabled   -> users (hashed)
//   options.csv            company,group,name,value        -> options
//   menu.csv               one menu definition a line      -> sysconf, type SM1
//   toolbars.csv           user_id,type,slot,progid        -> sysdef KV2 / KV3
//   external_programs.csv  user_id,seq,name,icon,target    -> sysdef KV4
//   menu_switches.csv      progid,value                    -> sysdef TPL
//   system/, users/, documents/   copied into the installation's data folder
//
// data/demo/README.md describes every column for the person editing them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/admin_database.h"
#include "tools/exit_status.h"

namespace korvadmin {

// The system positions a definition with a blank mask belongs to: all ten
// the launcher can select.
inline constexpr const char* kDefaultSystemMask = "1111111111";
// Menu definitions are of this type; the launcher reads no other.
inline constexpr const char* kMenuDefinitionType = "SM1";
// A toolbar or shortcut list: 60 programSlots of 15 characters in SYSDEF:TEXT.
inline constexpr int kProgramListSlots = 60;
inline constexpr std::size_t kProgramListSlotWidth = 15;
// Replaced in an external program's target by the installation folder.
inline constexpr const char* kInstallationPlaceholder = "{installation}";

struct MenuDefinition {
  std::string progid, parent, name, module, icon, sysmask;
  std::int64_t type = 0, pos = 0, proc = 0, func = 0, hidden = 0, toolbar = 0, defsetup = 0;
};

struct ProgramListSlot {
  std::string userId, type, progid;  // type "KV2" or "KV3"
  int slot = 0;
};

struct ExternalProgram {
  std::string userId, name, icon, target;
  std::int64_t seq = 0;
};

struct DemoUser {
  std::string id, password, name;
  bool enabled = true;
  DemoUser() = default;
  DemoUser(const DemoUser&) = default;
  DemoUser& operator=(const DemoUser&) = default;
  ~DemoUser();
};

struct DemoSeed {
  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::string>> companies;  // code, name
  std::vector<DemoUser> users;
  std::vector<std::vector<std::string>> options;  // company, group, name, value
  std::vector<MenuDefinition> menu;
  std::vector<ProgramListSlot> programSlots;
  std::vector<ExternalProgram> externalPrograms;
  std::vector<std::pair<std::string, std::int64_t>> switches;  // progid, value
};

// Reads and checks every seed file of `folder`.
Outcome LoadDemoSeed(const std::filesystem::path& folder, DemoSeed& seed);

// Writes the seed's records into `database` in one transaction. Password
// hashes use the data module's current cost (set from korvalin.ini).
Outcome StoreDemoSeed(const DemoSeed& seed, AdminDatabase& database,
                      const std::filesystem::path& installation);

// Copies the seed's system/, users/ and documents/ folders into `dataFolder`.
Outcome CopyDemoFiles(const DemoSeed& seed, const std::filesystem::path& dataFolder);

// The 1000-character program-id list of one user's toolbar or shortcut
// record, without its trailing blanks.
std::string ProgramList(const std::vector<ProgramListSlot>& programSlots, const std::string& userId,
                        const std::string& type);

}  // namespace korvadmin
