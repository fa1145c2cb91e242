// korvadmin: the administrator's tool. Reads the command line, runs one
// command and turns its outcome into the exit status of exit_status.h.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "modules/qddf/installation.h"
#include "tools/admin_arguments.h"
#include "tools/definition_commands.h"
#include "tools/exit_status.h"
#include "tools/help_text.h"
#include "tools/init_command.h"
#include "tools/migrate_command.h"
#include "tools/user_commands.h"

namespace {

using korvadmin::ExitStatus;
using korvadmin::Outcome;
namespace fs = std::filesystem;

// Adds the pointer to the help, so callers pass only the problem, without a full stop.
Outcome UsageError(std::string text) {
  return Outcome::Fail(ExitStatus::Usage, std::move(text) + " (korvadmin --help shows the commands)");
}

// home=DIR, else KORVALIN_HOME, else the user's own installation folder
// (~/.local/share/korvalin); nullopt when none of them can be named.
std::optional<fs::path> HomeFolder(const korvadmin::AdminArguments& arguments) {
  // An empty home= counts as not given and falls through to the next source, as does an empty
  // KORVALIN_HOME.
  if (arguments.home && !arguments.home->empty()) {
    return fs::path(*arguments.home);
  }
  if (const char* home = std::getenv("KORVALIN_HOME"); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  if (const std::string personal = qddf::PersonalInstallationFolder(); !personal.empty()) {
    return fs::path(personal);
  }
  return std::nullopt;
}

// The demo seed beside the program (copied there by the build), else the one
// of an installed tree (share/korvalin/demo), else the one in the source tree
// the program was built from.
fs::path DefaultSeedFolder() {
  // Needs the QCoreApplication that main constructs before it calls Run.
  const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
  std::error_code ignored;
  for (const fs::path& candidate :
       {programDir / "demo", (programDir / KORV_BIN_TO_DATADIR / "demo").lexically_normal()}) {
    // A candidate that is missing or cannot be examined is passed over without an error.
    if (fs::is_directory(candidate, ignored)) {
      return candidate;
    }
  }
  // Returned without a look at the disk, so a missing folder comes to light only when the seed is
  // loaded.
  return fs::path(KORV_DEMO_SOURCE_DIR);
}

Outcome RunInit(const korvadmin::AdminArguments& arguments) {
  const auto& words = arguments.words;
  korvadmin::InitRequest request;
  // The command itself is words[0], so two words mean that a folder was given and one word means
  // the home folder is used.
  if (words.size() == 2) {
    request.folder = words[1];
  } else if (words.size() == 1) {
    const auto home = HomeFolder(arguments);
    if (!home) {
      return UsageError("init needs the folder of the new installation");  // no HOME either
    }
    request.folder = *home;
  } else {
    return UsageError("init takes one folder");
  }
  if (arguments.demoSeed && !arguments.demo) {
    return UsageError("demo=SEED goes with --demo");
  }
  request.demo = arguments.demo;
  request.postgres = arguments.postgres;
  // Filled in even without --demo; InitInstallation reads it only when demo is set.
  request.seedFolder = arguments.demoSeed ? fs::path(*arguments.demoSeed) : DefaultSeedFolder();
  Outcome outcome = korvadmin::InitInstallation(request);
  if (outcome.ok()) {
    // Printed here, after success, because InitInstallation itself writes nothing to the terminal.
    std::cout << "Installation made in " << fs::absolute(request.folder).lexically_normal().string()
              << (request.demo ? " with the demo data" : "") << ".\n";
  }
  return outcome;
}

Outcome RunMigrate(const korvadmin::AdminArguments& arguments) {
  korvadmin::MigrateRequest request;
  if (arguments.words.size() == 2) {
    request.installation = arguments.words[1];
  } else if (arguments.words.size() == 1) {
    const auto home = HomeFolder(arguments);
    if (!home) {
      return UsageError("migrate needs the installation folder");
    }
    request.installation = *home;
  } else {
    return UsageError("migrate takes one folder");
  }
  // Both targets are passed on as given; this function does not check whether one, both or neither
  // is set.
  request.toPostgres = arguments.toPostgres;
  request.toSqlite = arguments.toSqlite;
  return korvadmin::Migrate(request, std::cout);
}

Outcome RunUser(const korvadmin::AdminArguments& arguments) {
  const auto& words = arguments.words;
  if (words.size() < 2) {
    return UsageError("user needs add, passwd, remove or list");
  }
  const std::string& action = words[1];
  const auto home = HomeFolder(arguments);
  if (!home) {
    return UsageError("no installation folder: give home=DIR or set KORVALIN_HOME");
  }
  // Handled first because list is complete with two words, while the other actions need a user id
  // as the third.
  if (action == "list") {
    if (words.size() != 2) {
      return UsageError("user list takes no further arguments");
    }
    return korvadmin::ListUsers(*home, std::cout);
  }
  // Tested before the word count, so a misspelt action is reported as unknown and not as lacking a
  // user id.
  if (action != "add" && action != "passwd" && action != "remove") {
    return UsageError("unknown user command " + action);
  }
  if (words.size() != 3) {
    return UsageError("user " + action + " takes one user id");
  }
  if (arguments.name && action != "add") {
    return UsageError("--name goes with user add");
  }
  // The name is empty for passwd and remove, as the test above has turned away --name for them.
  korvadmin::UserRequest request{*home, words[2], arguments.name};
  if (action == "add") {
    return korvadmin::AddUser(request);
  }
  if (action == "passwd") {
    return korvadmin::ChangePassword(request);
  }
  return korvadmin::RemoveUser(request);
}

// Picks the command, and the order of the tests carries meaning. A switch that belongs to one
// command is refused just after that command has been dispatched, so the refusal reaches only the
// commands that follow. For example, "user list --postgres X" passes the init test and stops at
// the --postgres one. A new command must be placed with this in mind.
Outcome Run(const korvadmin::AdminArguments& arguments) {
  // Comes before help and version, so a line that could not be parsed fails even when it also asks
  // for help.
  if (!arguments.error.empty()) {
    return UsageError(arguments.error);
  }
  if (arguments.help) {
    // A command's own help when the line names one, else every command's.
    const std::optional<std::string> own =
        arguments.words.empty() ? std::nullopt : korvadmin::CommandHelpText(arguments.words.front());
    // A first word that is no command has no help of its own, so it gets the full text and still
    // ends in success.
    std::cout << own.value_or(korvadmin::HelpText());
    return Outcome::Success();
  }
  if (arguments.version) {
    std::cout << "korvadmin " << KORVALIN_VERSION << '\n';
    return Outcome::Success();
  }
  if (arguments.words.empty()) {
    return UsageError("no command");
  }
  const std::string& command = arguments.words.front();
  if (command == "init") {
    return RunInit(arguments);
  }
  if (arguments.postgres) {
    return UsageError("--postgres goes with init");
  }
  if (command == "migrate") {
    return RunMigrate(arguments);
  }
  if (arguments.toPostgres || arguments.toSqlite) {
    return UsageError("--to-postgres and --to-sqlite go with migrate");
  }
  if (arguments.demo || arguments.demoSeed) {
    return UsageError("--demo goes with init");
  }
  if (command == "user") {
    // These switches stay legal for the definition commands tested below, so they are refused only
    // inside the user branch.
    if (arguments.json || arguments.dryRun || arguments.system || arguments.language || arguments.modules) {
      return UsageError(
          "--json, --dry-run, --system, --language and modules= go with check, menu, export and import");
    }
    return RunUser(arguments);
  }
  // The home folder is looked up only once the command is known, so an unknown command is reported
  // as such even where no home can be named.
  if (korvadmin::IsDefinitionCommand(command)) {
    const auto home = HomeFolder(arguments);
    if (!home) {
      return UsageError("no installation folder: give home=DIR or set KORVALIN_HOME");
    }
    return korvadmin::RunDefinitionCommand(arguments, *home, std::cout);
  }
  return UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  // Constructed before anything else because the search for the demo seed asks it for the
  // program's folder.
  QCoreApplication application(argc, argv);
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  const Outcome outcome = Run(korvadmin::ParseArguments(arguments));
  // Errors go to standard error, which keeps them out of listings and help on standard output. A
  // failure without a message shows only in the exit status.
  if (!outcome.ok() && !outcome.message.empty()) {
    std::cerr << "korvadmin: " << outcome.message << '\n';
  }
  return static_cast<int>(outcome.status);
}
