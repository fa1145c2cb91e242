/*
 * Adds, changes, removes and lists an installation's users, keeping the database rows and the
 * settings files in step. Each command goes through Open, which reads the ini file and yields the
 * folder layout and a database connection; commands that take a user id check it first. Adding and
 * changing look the user up before prompting, and still handle a row that appears or vanishes
 * while the password is typed. The database is changed before the files, so a file problem never
 * undoes a stored change.
 */
#include "tools/user_commands.h"

#include <iostream>
#include <memory>

#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qddf/system.h"
#include "platform/runtime/ini_file.h"
#include "tools/admin_database.h"
#include "tools/installation_layout.h"
#include "tools/password_prompt.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// The settings a new user starts with; the launcher takes the same values
// when a key is missing, so writing them only shows them to whoever edits
// the file.
struct DefaultEntry {
  const char* section;
  const char* key;
  const char* value;
};
constexpr DefaultEntry kUserDefaults[] = {
    {"UserPreference", "ShowExtProgToolbar", "1"},
    {"MyWorkPlace", "AutoStart", "0"},
    {"Activity", "Alarm", "0"},
};
// These go to the user's menu file, the ones above to the user's own file; WriteUserFiles keeps
// the two apart.
constexpr DefaultEntry kMenuDefaults[] = {
    {"Language", "Menu", "0"},
    {"Language", "MenuLanguageFile", "menu_lang.txt"},
};
// AddUser stores the display name under this section and key, and ListUsers reads it back from
// there; the database does not hold it.
constexpr const char* kUserSection = "User";
constexpr const char* kNameKey = "Name";

// Filled in by Open and usable only if that succeeded; the database pointer may be null otherwise.
struct OpenInstallation {
  InstallationLayout layout;
  std::unique_ptr<AdminDatabase> database;
};

// Reads korvalin.ini the way the launcher does (data folder, database file,
// password cost) and opens the database.
Outcome Open(const fs::path& installation, OpenInstallation& out) {
  std::error_code error;
  const fs::path folder = fs::absolute(installation, error).lexically_normal();
  // Serves only to find the ini file. The real data folder is not known until INIT has read that
  // file, so the final layout is built further down.
  const InstallationLayout probe = InstallationLayout::ForNewFolder(folder);
  if (error || !fs::is_regular_file(probe.SystemIni(), error)) {
    return Outcome::Fail(ExitStatus::InstallationState,
                         "no installation at " + folder.string() + " (no " + kSystemIniName + ")");
  }
  qddf::SetInstallationFolder(folder.string());
  qddf::CDRXSYSTEM system;
  if (const std::int32_t result = system.INIT(); result != qddf::kOk) {
    return Outcome::Fail(ExitStatus::InstallationState, "cannot read " + probe.SystemIni().string() + ": " +
                                                            std::string(qddf::Describe(result)));
  }
  // Only a warning: the command goes on, and the message goes to the error stream so that the user
  // list on the output stream stays unmixed.
  if (const std::string refusal = qddf::PasswordCostRefusal(); !refusal.empty()) {
    std::cerr << "korvadmin: warning: " << refusal << "; new passwords get the safe minimum\n";
  }
  out.layout = InstallationLayout{folder, fs::path(system.SysDataPath.str()).lexically_normal()};
  std::string openError;
  out.database = AdminDatabase::Open(qddf::CurrentDatabaseSettings(), openError);
  if (!out.database) {
    return Outcome::Fail(ExitStatus::InstallationState, openError);
  }
  return Outcome::Success();
}

Outcome CheckId(const std::string& userId) {
  if (std::string problem = UserIdProblem(userId); !problem.empty()) {
    return Outcome::Fail(ExitStatus::Usage, "user id \"" + userId + "\": " + problem);
  }
  return Outcome::Success();
}

// Has three results: no value means that the query failed, which callers must test before they
// read the answer itself.
std::optional<bool> UserExists(AdminDatabase& database, const std::string& userId) {
  const auto rows = database.Run("SELECT 1 FROM users WHERE user_id = ?", {userId});
  if (!rows) {
    return std::nullopt;
  }
  return !rows->empty();
}

// Takes the connection's latest error, so it has to be called before another statement or a
// rollback runs.
Outcome DatabaseFailure(const AdminDatabase& database) {
  return Outcome::Fail(ExitStatus::Failed, "database error: " + database.LastError());
}

// Writes the defaults that are missing from a user's file; existing values
// stay as the user left them.
bool WriteMissing(const fs::path& path, const DefaultEntry* begin, const DefaultEntry* end) {
  // Without a loadable file the document is empty and each default is written, which is how a new
  // user's file gets its content.
  const auto document = korv::IniFile::Load(path.string());
  for (const DefaultEntry* entry = begin; entry != end; ++entry) {
    if (document && document->Value(entry->section, entry->key)) {
      continue;
    }
    if (korv::IniFile::Write(path.string(), entry->section, entry->key, entry->value) !=
        korv::IniWriteResult::Ok) {
      return false;
    }
  }
  return true;
}

Outcome WriteUserFiles(const InstallationLayout& layout, const std::string& userId,
                       const std::optional<std::string>& name) {
  std::error_code error;
  // Errors here are not examined; whether the folders are usable is judged by the writes that
  // follow.
  fs::create_directories(layout.UsersFolder(), error);
  fs::create_directories(layout.SystemFolder(), error);
  const fs::path userIni = layout.UserIni(userId);
  const fs::path menuIni = layout.UserMenuIni(userId);
  bool ok = WriteMissing(userIni, std::begin(kUserDefaults), std::end(kUserDefaults)) &&
            WriteMissing(menuIni, std::begin(kMenuDefaults), std::end(kMenuDefaults));
  // Unlike the defaults, a given name replaces one already in the file, such as one left by an
  // earlier user with the same id.
  if (ok && name) {
    ok = korv::IniFile::Write(userIni.string(), kUserSection, kNameKey, *name) == korv::IniWriteResult::Ok;
  }
  if (!ok) {
    // The row is already inserted and is not taken back, so the message says that the user exists
    // despite the failed command.
    return Outcome::Fail(
        ExitStatus::Failed,
        "the user was added, but its settings files could not be written in " + layout.DataFolder().string());
  }
  return Outcome::Success();
}

// The user commands that name an existing user: the id is checked before the
// installation is opened.
Outcome OpenForUser(const UserRequest& request, OpenInstallation& installation) {
  if (Outcome checked = CheckId(request.userId); !checked.ok()) {
    return checked;
  }
  return Open(request.installation, installation);
}

}  // namespace

Outcome AddUser(const UserRequest& request) {
  if (Outcome checked = CheckId(request.userId); !checked.ok()) {
    return checked;
  }
  // A line break would end the value in the ini file and turn the rest into a line of its own.
  if (request.name && request.name->find_first_of("\r\n") != std::string::npos) {
    return Outcome::Fail(ExitStatus::Usage, "a name is one line of text");
  }
  OpenInstallation installation;
  if (Outcome opened = Open(request.installation, installation); !opened.ok()) {
    return opened;
  }
  AdminDatabase& database = *installation.database;
  // Asked before the prompt, so nobody types a password twice for an id that is taken.
  const auto exists = UserExists(database, request.userId);
  if (!exists) {
    return DatabaseFailure(database);
  }
  if (*exists) {
    return Outcome::Fail(ExitStatus::UserState, "user " + request.userId + " exists already");
  }
  const PasswordEntry entry = ReadNewPassword(request.userId);
  if (!entry.outcome.ok()) {
    return entry.outcome;
  }
  const auto hash = qddf::HashPassword(entry.password);
  if (!hash) {
    return Outcome::Fail(ExitStatus::Failed, "the password could not be hashed");
  }
  if (!database.Run("INSERT INTO users (user_id, password_hash, enabled) VALUES (?, ?, 1)",
                    {request.userId, *hash})) {
    // Another process may have added the id since the check above; the table's constraint catches
    // that, and the answer is the same as for the early check.
    if (database.LastWasConstraint()) {
      return Outcome::Fail(ExitStatus::UserState, "user " + request.userId + " exists already");
    }
    return DatabaseFailure(database);
  }
  return WriteUserFiles(installation.layout, request.userId, request.name);
}

Outcome ChangePassword(const UserRequest& request) {
  OpenInstallation installation;
  if (Outcome opened = OpenForUser(request, installation); !opened.ok()) {
    return opened;
  }
  AdminDatabase& database = *installation.database;
  const auto exists = UserExists(database, request.userId);
  if (!exists) {
    return DatabaseFailure(database);
  }
  if (!*exists) {
    return Outcome::Fail(ExitStatus::UserState, "no user " + request.userId);
  }
  const PasswordEntry entry = ReadNewPassword(request.userId);
  if (!entry.outcome.ok()) {
    return entry.outcome;
  }
  const auto hash = qddf::HashPassword(entry.password);
  if (!hash) {
    return Outcome::Fail(ExitStatus::Failed, "the password could not be hashed");
  }
  if (!database.Run("UPDATE users SET password_hash = ? WHERE user_id = ?", {*hash, request.userId})) {
    return DatabaseFailure(database);
  }
  // The update succeeds even when it matches no row, so the count reveals a user who was removed
  // while the password was being typed.
  if (database.Changes() == 0) {
    return Outcome::Fail(ExitStatus::UserState, "no user " + request.userId);
  }
  return Outcome::Success();
}

Outcome RemoveUser(const UserRequest& request) {
  OpenInstallation installation;
  if (Outcome opened = OpenForUser(request, installation); !opened.ok()) {
    return opened;
  }
  AdminDatabase& database = *installation.database;
  // Both deletes share one transaction, so a user never disappears while the matching sysdef rows
  // stay, or the reverse.
  if (!database.Begin()) {
    return DatabaseFailure(database);
  }
  const bool removed = database.Run("DELETE FROM users WHERE user_id = ?", {request.userId}).has_value();
  // Read at once, because the next DELETE would replace the count with its own.
  const std::int64_t users = removed ? database.Changes() : 0;
  // Rows of type KV2 and KV3 carry the user id in code, those of KV4 in "desc", hence the id is
  // bound twice. Matching no rows is not an error, but a failed first DELETE skips this one.
  const bool definitions = removed && database.Run(
                                          "DELETE FROM sysdef WHERE (type IN ('KV2', 'KV3') AND code = ?) OR "
                                          "(type = 'KV4' AND \"desc\" = ?)",
                                          {request.userId, request.userId});
  if (!definitions) {
    // The failure is built first, since the rollback could change the last error.
    Outcome failure = DatabaseFailure(database);
    database.Rollback();
    return failure;
  }
  // Definitions may have been deleted although no such user exists; the rollback puts them back,
  // so a mistyped id changes nothing.
  if (users == 0) {
    database.Rollback();
    return Outcome::Fail(ExitStatus::UserState, "no user " + request.userId);
  }
  if (!database.Commit()) {
    Outcome failure = DatabaseFailure(database);
    database.Rollback();
    return failure;
  }
  std::error_code ignored;
  // The files go only after the commit, so a failed removal in the database leaves the user's
  // settings intact. A file that is missing or cannot be deleted does not fail the command.
  fs::remove(installation.layout.UserIni(request.userId), ignored);
  fs::remove(installation.layout.UserMenuIni(request.userId), ignored);
  return Outcome::Success();
}

Outcome ListUsers(const fs::path& installationFolder, std::ostream& out) {
  OpenInstallation installation;
  if (Outcome opened = Open(installationFolder, installation); !opened.ok()) {
    return opened;
  }
  const auto rows = installation.database->Run("SELECT user_id, enabled FROM users ORDER BY user_id");
  if (!rows) {
    return DatabaseFailure(*installation.database);
  }
  for (const SqlRow& row : *rows) {
    // The cell types are tested because std::get throws on a mismatch: an id that is not text
    // prints as blank, and an enabled value that is not an integer counts as disabled.
    const std::string id = std::holds_alternative<std::string>(row[0]) ? std::get<std::string>(row[0]) : "";
    const bool enabled = std::holds_alternative<std::int64_t>(row[1]) && std::get<std::int64_t>(row[1]) != 0;
    std::string name;
    // An id typed into the table by hand may not be a valid file name.
    if (UserIdProblem(id).empty()) {
      name = korv::IniFile::Read(installation.layout.UserIni(id).string(), kUserSection, kNameKey);
    }
    // Pads the id to the longest valid length to line up the columns. The comparison comes first
    // because the subtraction is unsigned and an overlong id would wrap around; such an id gets no
    // padding.
    out << id << std::string(id.size() < kMaxUserIdLength ? kMaxUserIdLength - id.size() : 0, ' ') << "  "
        << (enabled ? "enabled " : "disabled") << "  " << name << '\n';
  }
  return Outcome::Success();
}

}  // namespace korvadmin
