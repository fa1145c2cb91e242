/*
 * Reads a folder of CSV seed files into one DemoSeed, then writes its records to the database and
 * copies the seed's plain folders. LoadDemoSeed runs three loaders in a fixed order, because
 * toolbar and external-program rows are checked against the users read before them. The loaders
 * pull most fields through a Checker, which keeps the first mistake it meets and words it with
 * file and line. StoreDemoSeed relies on those checks and puts every record into one transaction.
 * CopyDemoFiles works from the folder remembered in the seed and stands outside that transaction.
 */
#include "tools/demo_seed.h"

#include <charconv>
#include <map>
#include <set>

#include <QByteArray>
#include <QCryptographicHash>

#include "modules/qddf/installation.h"
#include "platform/core/text.h"
#include "tools/csv_table.h"
#include "tools/installation_layout.h"
#include "tools/password_prompt.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// Field widths of the records the launcher reads (modules/qddf/records.h).
constexpr std::size_t kCompanyCodeWidth = 8;
// The widths are limits for Checker::Text, which refuses a longer value instead of cutting it.
// They count the bytes of a std::string, so a letter that UTF-8 writes in two bytes uses two of
// them.
constexpr std::size_t kCompanyNameWidth = 80;
constexpr std::size_t kMenuNameWidth = 60;  // what ITEMQ keeps of a menu text
constexpr std::size_t kIconFileWidth = 40;
constexpr std::size_t kModuleNameWidth = 20;
constexpr std::size_t kSystemMaskWidth = 40;
constexpr std::size_t kExternalNameWidth = 40;
constexpr std::size_t kExternalIconWidth = 255;
constexpr std::size_t kExternalTargetWidth = 255;  // what the toolbar keeps of SYSDEF:TEXT
// Program ids are looked up through 15-character toolbar programSlots and template
// codes, so a longer one could never be put on a toolbar or switched off.
constexpr std::size_t kProgramIdWidth = 15;
constexpr std::int64_t kMaxMenuType = 255;

// Reads typed fields from one table and remembers the first mistake. It holds only a reference, so
// the table must outlive it. A mistake neither throws nor stops the reading: the methods still
// return a value, and the caller must look at `error` before it relies on what it read.
struct Checker {
  const CsvTable& table;
  std::string error;

  std::string Where(const CsvTable::Record& record) const {
    return table.FileName() + ", line " + std::to_string(record.line) + ": ";
  }
  // Clips the field on the right before both checks, so a field of blanks counts as empty. A value
  // that is too long is reported but still returned in full.
  std::string Text(const CsvTable::Record& record, std::string_view column, std::size_t width,
                   Empty empty = Empty::Allowed) {
    std::string value(korv::ClipRight(table.Field(record, column)));
    if (error.empty() && empty == Empty::Refused && value.empty()) {
      error = Where(record) + std::string(column) + " may not be empty";
    } else if (error.empty() && value.size() > width) {
      error =
          Where(record) + std::string(column) + " is longer than " + std::to_string(width) + " characters";
    }
    return value;
  }
  // An empty field gives `fallback` and no error, so a column left blank takes its default. Both
  // bounds are allowed values: with 0 and 1, the texts "0" and "1" pass and "2" is refused.
  std::int64_t Number(const CsvTable::Record& record, std::string_view column, std::int64_t low,
                      std::int64_t high, std::int64_t fallback = 0) {
    const std::string text(korv::ClipRight(table.Field(record, column)));
    if (text.empty()) {
      return fallback;
    }
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" yields 12 with `end` at
    // the "a"; comparing `end` with the end of the text refuses it. A number too large for 64 bits
    // comes back as a failure.
    if (error.empty() &&
        (failure != std::errc() || end != text.data() + text.size() || value < low || value > high)) {
      error = Where(record) + std::string(column) + " \"" + text + "\" is not a whole number from " +
              std::to_string(low) + " to " + std::to_string(high);
    }
    return value;
  }
  void Fail(const CsvTable::Record& record, const std::string& why) {
    // The first mistake wins, so callers can put their checks one after another without testing in
    // between, and the message names the earliest one found.
    if (error.empty()) {
      error = Where(record) + why;
    }
  }
};

Outcome SeedError(std::string text) {
  return Outcome::Fail(ExitStatus::Failed, "demo seed: " + std::move(text));
}

// A stable object id for a seeded record, so two demo installations hold
// the same ids and can be compared.
std::string ObjectId(const std::string& what) {
  // The digest is wanted for being repeatable, not for secrecy: the same text gives the same 32
  // hexadecimal digits on each run. Callers put table and type in front of the key to keep records
  // of different kinds apart; changing such a prefix changes the stored ids.
  return QCryptographicHash::hash(QByteArray::fromStdString(what), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

std::optional<CsvTable> LoadTable(const fs::path& folder, const char* name,
                                  const std::vector<std::string_view>& columns, std::string& error) {
  return CsvTable::Load(folder / name, columns, error);
}

// Works in two passes: the first checks each line by itself and for repeated item numbers, the
// second checks the parents, which needs the complete set of ids.
Outcome LoadMenu(const fs::path& folder, DemoSeed& seed) {
  std::string error;
  const auto table = LoadTable(folder, "menu.csv",
                               {"progid", "parent", "type", "pos", "name", "module", "proc", "func", "icon",
                                "sysmask", "hidden", "toolbar", "defsetup"},
                               error);
  if (!table) {
    return SeedError(error);
  }
  Checker check{*table, {}};
  std::set<std::string> ids;
  for (const auto& record : table->Records()) {
    MenuDefinition definition;
    definition.progid = check.Text(record, "progid", kProgramIdWidth, Empty::Refused);
    definition.parent = check.Text(record, "parent", kProgramIdWidth);
    definition.type = check.Number(record, "type", 0, kMaxMenuType);
    definition.pos = check.Number(record, "pos", INT32_MIN, INT32_MAX);
    definition.name = check.Text(record, "name", kMenuNameWidth);
    definition.module = check.Text(record, "module", kModuleNameWidth);
    definition.proc = check.Number(record, "proc", INT32_MIN, INT32_MAX);
    definition.func = check.Number(record, "func", INT32_MIN, INT32_MAX);
    definition.icon = check.Text(record, "icon", kIconFileWidth);
    definition.sysmask = check.Text(record, "sysmask", kSystemMaskWidth);
    definition.hidden = check.Number(record, "hidden", 0, 1);
    definition.toolbar = check.Number(record, "toolbar", 0, 1);
    definition.defsetup = check.Number(record, "defsetup", 0, 1);
    // A blank mask becomes the default one and needs no further test. Otherwise the search finds
    // the first character other than 0 and 1: "1010" gives npos and passes, "10x" gives 2 and is
    // refused.
    if (definition.sysmask.empty()) {
      definition.sysmask = kDefaultSystemMask;
    } else if (definition.sysmask.find_first_not_of("01") != std::string::npos) {
      check.Fail(record, "sysmask holds only 0 and 1");
    }
    // A name with a capital letter is refused, not converted: "Abc" differs from its lower-case
    // form "abc".
    if (korv::AsciiLower(definition.module) != definition.module) {
      check.Fail(record, "module names are lower case, as the dispatcher looks them up");
    }
    // insert reports false in `second` when the id is there already. The comparison is exact, so
    // ids that differ in letter case count as two.
    if (!ids.insert(definition.progid).second) {
      check.Fail(record, "progid " + definition.progid + " is defined twice");
    }
    if (!check.error.empty()) {
      return SeedError(check.error);
    }
    seed.menu.push_back(std::move(definition));
  }
  // A parent that names no definition is almost always a typing mistake; it
  // would leave the entry out of the menu tree.
  for (const auto& definition : seed.menu) {
    // Checking after the loop lets a parent stand below its children in the file. An empty parent
    // and "1" need no definition of their own. The line number is no longer at hand here, so the
    // message names the item instead.
    if (!definition.parent.empty() && definition.parent != "1" && ids.count(definition.parent) == 0) {
      return SeedError("menu.csv: " + definition.progid + " names parent " + definition.parent +
                       ", which is not defined");
    }
  }
  return Outcome::Success();
}

// Reads three tables, each with its own Checker, since a Checker words its messages with the name
// of its table. The users stored here are what LoadUserDefinitions compares its rows with.
Outcome LoadUsersAndCompanies(const fs::path& folder, DemoSeed& seed) {
  std::string error;
  const auto companies = LoadTable(folder, "companies.csv", {"code", "name"}, error);
  if (!companies) {
    return SeedError(error);
  }
  Checker check{*companies, {}};
  for (const auto& record : companies->Records()) {
    // The error is looked at once after the loop. Rows behind a mistake still land in the seed,
    // but the load as a whole then fails.
    seed.companies.emplace_back(check.Text(record, "code", kCompanyCodeWidth, Empty::Refused),
                                check.Text(record, "name", kCompanyNameWidth));
  }
  if (!check.error.empty()) {
    return SeedError(check.error);
  }

  const auto users = LoadTable(folder, "users.csv", {"user_id", "password", "name", "enabled"}, error);
  if (!users) {
    return SeedError(error);
  }
  Checker userCheck{*users, {}};
  for (const auto& record : users->Records()) {
    DemoUser user;
    user.id = userCheck.Text(record, "user_id", kMaxUserIdLength, Empty::Refused);
    // The password is taken from the field directly, since Text would clip its trailing blanks;
    // PasswordProblem below judges it.
    user.password = users->Field(record, "password");
    user.name = userCheck.Text(record, "name", 80);
    // A blank `enabled` falls back to 1, so a user is enabled unless the file says 0.
    user.enabled = userCheck.Number(record, "enabled", 0, 1, 1) == 1;
    if (const std::string problem = UserIdProblem(user.id); !problem.empty()) {
      userCheck.Fail(record, problem);
    }
    if (const std::string problem = PasswordProblem(user.password); !problem.empty()) {
      userCheck.Fail(record, problem);
    }
    if (!userCheck.error.empty()) {
      return SeedError(userCheck.error);
    }
    // DemoUser declares its copy operations and a destructor and therefore has no move
    // constructor: std::move copies here, and the destructor then runs on the loop's own object.
    seed.users.push_back(std::move(user));
  }

  const auto options = LoadTable(folder, "options.csv", {"company", "group", "name", "value"}, error);
  if (!options) {
    return SeedError(error);
  }
  Checker optionCheck{*options, {}};
  for (const auto& record : options->Records()) {
    // The order inside the braces is the contract with StoreDemoSeed, which binds these strings by
    // index 0 to 3.
    seed.options.push_back({optionCheck.Text(record, "company", kCompanyCodeWidth, Empty::Refused),
                            optionCheck.Text(record, "group", 3, Empty::Refused),
                            optionCheck.Text(record, "name", 40, Empty::Refused),
                            std::string(korv::ClipRight(options->Field(record, "value")))});
  }
  if (!optionCheck.error.empty()) {
    return SeedError(optionCheck.error);
  }
  return Outcome::Success();
}

Outcome LoadUserDefinitions(const fs::path& folder, DemoSeed& seed) {
  std::set<std::string> users;
  // The ids come from LoadUsersAndCompanies. Were this loader to run first, the set would be empty
  // and every toolbar and external-program row would be refused.
  for (const auto& user : seed.users) {
    users.insert(user.id);
  }
  std::string error;
  const auto toolbars = LoadTable(folder, "toolbars.csv", {"user_id", "type", "slot", "progid"}, error);
  if (!toolbars) {
    return SeedError(error);
  }
  Checker check{*toolbars, {}};
  // A slot is taken per user and list type: slot 3 of KV2 and slot 3 of KV3 can stand side by side
  // for one user, but a second slot 3 of KV2 is refused.
  std::set<std::tuple<std::string, std::string, int>> taken;
  for (const auto& record : toolbars->Records()) {
    ProgramListSlot slot;
    slot.userId = check.Text(record, "user_id", kMaxUserIdLength, Empty::Refused);
    slot.type = check.Text(record, "type", 3, Empty::Refused);
    slot.slot = static_cast<int>(check.Number(record, "slot", 1, kProgramListSlots));
    slot.progid = check.Text(record, "progid", kProgramListSlotWidth, Empty::Refused);
    if (slot.type != "KV2" && slot.type != "KV3") {
      check.Fail(record, "type is KV2 (toolbar) or KV3 (shortcuts)");
    }
    if (users.count(slot.userId) == 0) {
      check.Fail(record, "user " + slot.userId + " is not in users.csv");
    }
    if (!taken.insert({slot.userId, slot.type, slot.slot}).second) {
      check.Fail(record, "slot " + std::to_string(slot.slot) + " is given twice");
    }
    if (!check.error.empty()) {
      return SeedError(check.error);
    }
    seed.programSlots.push_back(std::move(slot));
  }

  const auto programs =
      LoadTable(folder, "external_programs.csv", {"user_id", "seq", "name", "icon", "target"}, error);
  if (!programs) {
    return SeedError(error);
  }
  Checker programCheck{*programs, {}};
  for (const auto& record : programs->Records()) {
    ExternalProgram program;
    program.userId = programCheck.Text(record, "user_id", kMaxUserIdLength, Empty::Refused);
    program.seq = programCheck.Number(record, "seq", INT16_MIN, INT16_MAX);
    program.name = programCheck.Text(record, "name", kExternalNameWidth);
    program.icon = programCheck.Text(record, "icon", kExternalIconWidth);
    // The installation placeholder stays in the target here; the folder is put in only when the
    // record is stored.
    program.target = programCheck.Text(record, "target", kExternalTargetWidth, Empty::Refused);
    if (users.count(program.userId) == 0) {
      programCheck.Fail(record, "user " + program.userId + " is not in users.csv");
    }
    if (!programCheck.error.empty()) {
      return SeedError(programCheck.error);
    }
    seed.externalPrograms.push_back(std::move(program));
  }

  const auto switches = LoadTable(folder, "menu_switches.csv", {"progid", "value"}, error);
  if (!switches) {
    return SeedError(error);
  }
  Checker switchCheck{*switches, {}};
  for (const auto& record : switches->Records()) {
    seed.switches.emplace_back(switchCheck.Text(record, "progid", kProgramIdWidth, Empty::Refused),
                               switchCheck.Number(record, "value", 0, 1));
  }
  if (!switchCheck.error.empty()) {
    return SeedError(switchCheck.error);
  }
  return Outcome::Success();
}

bool Insert(AdminDatabase& database, std::string_view sql, const SqlRow& values, std::string& error) {
  if (!database.Run(sql, values)) {
    error = database.LastError();
    return false;
  }
  return true;
}

// Replaces every occurrence, and goes on searching behind the inserted text, so a replacement that
// contains `what` itself cannot cause an endless loop. With "{installation}/x" and "/srv/k", the
// match at 0 gives "/srv/k/x" and the search resumes at 6. `what` must not be empty, as an empty
// text is found at every position.
std::string ReplaceAll(std::string text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

}  // namespace

DemoUser::~DemoUser() {
  // The demo passwords are published, but the same code path carries real
  // ones, so they do not linger in memory either.
  std::fill(password.begin(), password.end(), '\0');
}

Outcome LoadDemoSeed(const fs::path& folder, DemoSeed& seed) {
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    return SeedError("no seed folder at " + folder.string());
  }
  // Starts from an empty seed, so records of an earlier load do not mix with the new ones. After a
  // failure the seed may be partly filled and is not fit for storing.
  seed = DemoSeed{};
  seed.folder = folder;
  for (auto* step : {LoadMenu, LoadUsersAndCompanies, LoadUserDefinitions}) {
    if (Outcome outcome = step(folder, seed); !outcome.ok()) {
      return outcome;
    }
  }
  return Outcome::Success();
}

std::string ProgramList(const std::vector<ProgramListSlot>& programSlots, const std::string& userId,
                        const std::string& type) {
  // Starts with 60 slots of 15 blanks, 900 characters, so that slots nobody filled read as blank.
  std::string list(kProgramListSlots * kProgramListSlotWidth, ' ');
  for (const auto& slot : programSlots) {
    if (slot.userId == userId && slot.type == type) {
      // Slot 1 starts at offset 0 and slot 3 at 30. As many characters are overwritten as the id
      // has, so the length stays the same and later slots keep their places; this needs ids of at
      // most 15 characters, which the loader checks.
      list.replace(static_cast<std::size_t>(slot.slot - 1) * kProgramListSlotWidth, slot.progid.size(),
                   slot.progid);
    }
  }
  // Only blanks behind the last used slot go. A list with just "ABC" in slot 3 keeps its 30
  // leading blanks and is 33 characters long.
  return std::string(korv::ClipRight(list));
}

Outcome StoreDemoSeed(const DemoSeed& seed, AdminDatabase& database, const fs::path& installation) {
  if (!database.Begin()) {
    return Outcome::Fail(ExitStatus::Failed, "cannot start writing the database: " + database.LastError());
  }
  std::string error;
  bool ok = true;
  for (const auto& [code, name] : seed.companies) {
    // `ok &&` skips each later insert once one has failed, so `error` keeps the message of the
    // first failure to the end.
    ok = ok &&
         Insert(database, "INSERT INTO user_com (com_code, com_name) VALUES (?, ?)", {code, name}, error);
  }
  for (const auto& user : seed.users) {
    const auto hash = qddf::HashPassword(user.password);
    // A failed hash leaves at once, so the open transaction has to be rolled back here and not at
    // the end of the function.
    if (!hash) {
      database.Rollback();
      return Outcome::Fail(ExitStatus::Failed, "the password of " + user.id + " could not be hashed");
    }
    ok = ok && Insert(database, "INSERT INTO users (user_id, password_hash, enabled) VALUES (?, ?, ?)",
                      {user.id, *hash, std::int64_t{user.enabled ? 1 : 0}}, error);
  }
  for (const auto& option : seed.options) {
    ok = ok &&
         Insert(database, "INSERT INTO options (company_code, option_group, name, value) VALUES (?, ?, ?, ?)",
                {option[0], option[1], option[2], option[3]}, error);
  }
  // The bound values follow the column list: the item number appears twice, as progid and as
  // sortdesc, and func comes before proc. The three literals in the statement fill kv_basic,
  // kv_personal and iconno.
  for (const auto& item : seed.menu) {
    // The definitions are read in (type, sortdesc) order; sorting them by
    // item number keeps that order the one a person reads in menu.csv.
    ok =
        ok &&
        Insert(
            database,
            "INSERT INTO sysconf (oid, type, progid, sortdesc, name, sysmask, iconfile, dllname, parentid, "
            "menutype, hidden, itempos, funcno, dllprocno, kv_basic, kv_personal, iconno, toolbar, defsetup) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, ?, ?)",
            {ObjectId(std::string("SYSCONF|") + kMenuDefinitionType + "|" + item.progid),
             std::string(kMenuDefinitionType), item.progid, item.progid, item.name, item.sysmask, item.icon,
             item.module, item.parent, item.type, item.hidden, item.pos, item.func, item.proc, item.toolbar,
             item.defsetup},
            error);
  }
  // Collects each pair of user and list type once, because all slots of a list share one record. A
  // user with five KV2 slots and two KV3 slots gets two records, a user without slots none.
  std::set<std::pair<std::string, std::string>> lists;
  for (const auto& slot : seed.programSlots) {
    lists.insert({slot.userId, slot.type});
  }
  for (const auto& [userId, type] : lists) {
    ok = ok && Insert(database, "INSERT INTO sysdef (oid, type, code, text) VALUES (?, ?, ?, ?)",
                      {ObjectId("SYSDEF|" + type + "|" + userId), type, userId,
                       ProgramList(seed.programSlots, userId, type)},
                      error);
  }
  const std::string folder = installation.string();
  std::size_t programNumber = 0;
  for (const auto& program : seed.externalPrograms) {
    // SYSDEF:PK_TYPE1 is unique over (TYPE, CODE), and the launcher finds
    // external programs by DESC, so each one's CODE is only its own key: the
    // start of its object id.
    const std::string oid = ObjectId("SYSDEF|KV4|" + program.userId + "|" + std::to_string(++programNumber));
    ok = ok && Insert(database,
                      "INSERT INTO sysdef (oid, type, code, \"desc\", icon, name, text, seq) "
                      "VALUES (?, 'KV4', ?, ?, ?, ?, ?, ?)",
                      {oid, oid.substr(0, kProgramIdWidth), program.userId, program.icon, program.name,
                       ReplaceAll(program.target, kInstallationPlaceholder, folder), program.seq},
                      error);
  }
  for (const auto& [progid, value] : seed.switches) {
    ok = ok && Insert(database, "INSERT INTO sysdef (oid, type, code, value) VALUES (?, 'TPL', ?, ?)",
                      {ObjectId("SYSDEF|TPL|" + progid), progid, value}, error);
  }
  if (!ok || !database.Commit()) {
    // The reason is fetched before Rollback, which is a database call of its own and could replace
    // the last error. Commit is not tried when an insert has failed.
    const std::string why = ok ? database.LastError() : error;
    database.Rollback();
    return Outcome::Fail(ExitStatus::Failed, "the demo data could not be stored: " + why);
  }
  return Outcome::Success();
}

// A folder the seed lacks is passed over, and files already present in the data folder are kept. A
// failure stops the copying, and what was copied before it stays.
Outcome CopyDemoFiles(const DemoSeed& seed, const fs::path& dataFolder) {
  for (const char* name : {kSystemFolderName, kUsersFolderName, "documents"}) {
    const fs::path from = seed.folder / name;
    std::error_code error;
    if (!fs::is_directory(from, error)) {
      continue;
    }
    fs::create_directories(dataFolder / name, error);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder exists already.
    if (!error) {
      fs::copy(from, dataFolder / name, fs::copy_options::recursive | fs::copy_options::skip_existing, error);
    }
    if (error) {
      return Outcome::Fail(ExitStatus::Failed, "cannot copy " + from.string() + ": " + error.message());
    }
  }
  return Outcome::Success();
}

}  // namespace korvadmin
