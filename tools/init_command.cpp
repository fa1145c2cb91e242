/*
 * Creates an installation as one all-or-nothing run. InitInstallation first checks the request,
 * the target folder and the demo seed without writing, then makes the folder, settings file,
 * schema and data folders, and loads the demo last because it reads its settings back from the new
 * korvalin.ini. What each step makes is handed to a local Undo, whose destructor removes it on an
 * early return; only the Keep call at the end disarms it.
 */
#include "tools/init_command.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <vector>

#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qddf/system.h"
#include "tools/admin_database.h"
#include "tools/demo_seed.h"
#include "tools/installation_layout.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// Removes, on failure, whatever this run created; nothing else.
class Undo {
 public:
  // A path may be registered before it is made: remove_all treats a missing path as nothing to do,
  // and a half-written file is then covered too.
  void Created(fs::path path) { created_.push_back(std::move(path)); }
  void CreatedTables(const qddf::DatabaseSettings& database) { tables_ = database; }
  void Keep() {
    created_.clear();
    tables_.reset();
  }
  // Tables go first, then paths newest first, so contents are removed before the folder around
  // them. Errors are dropped because the caller is already returning the failure that matters.
  ~Undo() {
    if (tables_) {
      std::string ignored;
      qddf::Engine::RemoveSchema(*tables_, ignored);
    }
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
      std::error_code ignored;
      fs::remove_all(*it, ignored);
    }
  }

 private:
  std::vector<fs::path> created_;
  std::optional<qddf::DatabaseSettings> tables_;
};

// Files and folders made while it lives are the owner's alone.
class PrivateFiles {
 public:
  // The umask belongs to the whole process, so files made by other threads meanwhile get it as
  // well.
  PrivateFiles() : saved_(::umask(077)) {}
  ~PrivateFiles() { ::umask(saved_); }
  PrivateFiles(const PrivateFiles&) = delete;
  PrivateFiles& operator=(const PrivateFiles&) = delete;

 private:
  mode_t saved_;
};

Outcome Failed(std::string text) { return Outcome::Fail(ExitStatus::Failed, std::move(text)); }

}  // namespace

// Names the database by its bare file name, while InitInstallation creates it through the absolute
// layout path.
std::string SystemIniText() {
  qddf::DatabaseSettings database;
  database.file = "korvalin.db";
  return SystemIniText(database);
}

std::string SystemIniText(const qddf::DatabaseSettings& database) {
  const qddf::PasswordCost cost = qddf::InteractivePasswordCost();
  return "; Korvalin installation settings (see docs/database.md).\n"
         "[System]\n"
         "DataPath=data\n"
         "DateMode=L\n"
         "Currency=EUR\n"
         "\n"
         "[Database]\n" +
         qddf::DatabaseIniLines(database) +
         "BusyTimeout=5000\n"
         "\n"
         "; Cost of new password hashes (Argon2id passes and bytes of memory).\n"
         "[Security]\n"
         "PasswordOpsLimit=" +
         std::to_string(cost.opsLimit) + "\n" + "PasswordMemLimit=" + std::to_string(cost.memLimit) + "\n";
}

Outcome InitInstallation(const InitRequest& request) {
  std::error_code error;
  // Normalising removes "." and ".." by text alone, so the walk up the parents below meets real
  // folder names: "a/../b" becomes "b" under the current folder.
  const fs::path folder = fs::absolute(request.folder, error).lexically_normal();
  if (error) {
    return Outcome::Fail(ExitStatus::Usage, "cannot use the folder " + request.folder.string());
  }
  const InstallationLayout layout = InstallationLayout::ForNewFolder(folder);
  qddf::DatabaseSettings database;
  database.file = layout.Database().string();
  if (request.postgres) {
    std::string problem;
    if (qddf::ParseServerSettings(*request.postgres, database, problem) != qddf::kOk) {
      return Outcome::Fail(ExitStatus::Usage, "--postgres: " + problem);
    }
  }
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    return Outcome::Fail(ExitStatus::InstallationState, folder.string() + " is not a folder");
  }
  // Looks at the link itself, so a dangling symbolic link also counts as a piece; following it
  // would report nothing there and the write would go through it. The check also entitles Undo to
  // delete these three paths later, since they were absent when the run began.
  for (const fs::path& piece : {layout.SystemIni(), layout.Database(), layout.DataFolder()}) {
    if (fs::exists(fs::symlink_status(piece, error))) {
      return Outcome::Fail(ExitStatus::InstallationState,
                           folder.string() + " already holds an installation (" + piece.filename().string() +
                               "); nothing was changed");
    }
  }

  DemoSeed seed;
  if (request.demo) {
    if (Outcome loaded = LoadDemoSeed(request.seedFolder, seed); !loaded.ok()) {
      return loaded;
    }
  }

  // The database file holds every password hash: what init makes beside it is
  // the owner's alone (files 0600, folders 0700), whatever the caller's
  // umask. An installation on a server keeps no secret in its folder, which
  // the office's desktops may share, so the umask holds there.
  std::optional<PrivateFiles> privateFiles;
  if (!request.postgres) privateFiles.emplace();
  Undo undo;
  if (!fs::exists(folder, error)) {
    // Finds the topmost folder that is missing, so that Undo removes the whole new chain. For
    // /srv/a/b with only /srv present, first moves from /srv/a/b to /srv/a and stops. Comparing a
    // path with its own parent ends the walk at the root.
    fs::path first = folder;
    while (!first.parent_path().empty() && first.parent_path() != first &&
           !fs::exists(first.parent_path(), error)) {
      first = first.parent_path();
    }
    if (!fs::create_directories(folder, error) || error) {
      return Failed("cannot create " + folder.string() + ": " + error.message());
    }
    undo.Created(first);
  }

  {
    undo.Created(layout.SystemIni());
    std::ofstream ini(layout.SystemIni(), std::ios::binary);
    ini << (request.postgres ? SystemIniText(database) : SystemIniText());
    // Closed before the test because buffered text may reach the disk only now, and a full disk
    // would show up here.
    ini.close();
    if (!ini) {
      return Failed("cannot write " + layout.SystemIni().string());
    }
  }
  if (!request.postgres) {
    undo.Created(layout.Database());
  }
  {
    std::string problem;
    const std::int32_t result = qddf::CreateSchema(database, problem);
    if (result == qddf::kDatabaseExists) {
      return Outcome::Fail(ExitStatus::InstallationState, problem);
    }
    if (result != qddf::kOk) {
      return Failed("cannot create the database " + qddf::DescribeDatabase(database) + ": " +
                    (problem.empty() ? std::string(qddf::Describe(result)) : problem));
    }
    // Registered only after success: on kDatabaseExists the tables were there before this run, and
    // Undo must not drop them. An SQLite database needs no entry here, as removing its file is
    // enough.
    if (request.postgres) {
      undo.CreatedTables(database);
    }
  }
  undo.Created(layout.DataFolder());
  fs::create_directories(layout.SystemFolder(), error);
  if (!error) {
    fs::create_directories(layout.UsersFolder(), error);
  }
  if (error) {
    return Failed("cannot create " + layout.DataFolder().string() + ": " + error.message());
  }

  if (request.demo) {
    // The demo's password hashes take their cost from the new korvalin.ini,
    // exactly as later log-ins will.
    qddf::SetInstallationFolder(folder.string());
    qddf::CDRXSYSTEM system;
    if (const std::int32_t result = system.INIT(); result != qddf::kOk) {
      return Failed("cannot read the new installation's settings: " + std::string(qddf::Describe(result)));
    }
    std::string openError;
    // Opened with the settings INIT has just read, not with the local database. The connection
    // lives in this inner block, so on a failed return it is gone before Undo drops the tables or
    // deletes the file.
    const auto admin = AdminDatabase::Open(qddf::CurrentDatabaseSettings(), openError);
    if (!admin) {
      return Failed(openError);
    }
    if (Outcome stored = StoreDemoSeed(seed, *admin, folder); !stored.ok()) {
      return stored;
    }
    if (Outcome copied = CopyDemoFiles(seed, layout.DataFolder()); !copied.ok()) {
      return copied;
    }
  }
  undo.Keep();
  return Outcome::Success();
}

}  // namespace korvadmin
