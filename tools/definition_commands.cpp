/*
 * Checks the arguments of the four definition commands and starts the work behind each.
 * RunDefinitionCommand picks the function by the first word; that function refuses options its
 * command does not take, opens a LauncherSession on the home folder and passes it on with a small
 * request. Arguments are settled before the session is opened, so a usage mistake is answered
 * without touching the installation. The outcome of the work goes back to the caller unchanged,
 * except in check, which has statuses of its own.
 */
#include "tools/definition_commands.h"

#include <charconv>

#include "tools/check_command.h"
#include "tools/definition_set.h"
#include "tools/definition_transfer.h"
#include "tools/launcher_session.h"
#include "tools/menu_show_command.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// check's own statuses.
constexpr ExitStatus kCheckFoundProblems = ExitStatus::Failed;  // 1
// The same number as a usage mistake, so that a script can tell "could not check" (2) from
// "checked and found something" (1).
constexpr ExitStatus kCheckCouldNotCheck = ExitStatus::Usage;   // 2

// `text` says what the command takes; the pointer to the help is added here, so callers leave it
// out.
Outcome Usage(std::string text) {
  return Outcome::Fail(ExitStatus::Usage, std::move(text) + " (korvadmin --help shows the commands)");
}

// The system position of --system: 1 to 40, 7 when not given.
std::optional<std::int16_t> SystemPosition(const AdminArguments& arguments) {
  if (!arguments.system) return std::int16_t{7};
  const std::string& text = *arguments.system;
  int value = 0;
  // from_chars stops at the first character that is no digit, so `end` must be the end of the
  // text: "12" gives 12, while "12a", "+3", an empty text, "0" and "41" give nullopt.
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < 1 || value > 40)
    return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// Failures before the comparison is finished are given status 2 here, whatever status the failing
// step chose; only its message is kept. Status 1 is left for a check that ran to its end.
Outcome RunCheck(const AdminArguments& arguments, const fs::path& home, std::ostream& out) {
  const auto system = SystemPosition(arguments);
  if (arguments.words.size() != 1 || !system || arguments.language || arguments.dryRun) {
    Outcome usage =
        Usage(!system ? "--system takes a position from 1 to 40" : "check takes --system N and --json");
    // Set explicitly, so check's status does not depend on the one Usage gives.
    usage.status = kCheckCouldNotCheck;
    return usage;
  }
  Outcome opened;
  const auto session = LauncherSession::Open(home, opened);
  if (!session) return Outcome::Fail(kCheckCouldNotCheck, opened.message);
  DefinitionSet definitions;
  // Reads the definitions through the open session, with the system files taken from the "system"
  // folder under its data path.
  if (Outcome read =
          ReadDefinitions(fs::path(session->DataPath()) / "system", session->Folder(), definitions);
      !read.ok()) {
    return Outcome::Fail(kCheckCouldNotCheck, read.message);
  }
  CheckRequest request;
  request.system = *system;
  if (arguments.modules) request.modulesFolder = *arguments.modules;
  request.desktopFolders = UserDesktopFolders();
  std::vector<Problem> problems;
  if (Outcome checked = CheckDefinitions(*session, definitions, request, problems); !checked.ok()) {
    return Outcome::Fail(kCheckCouldNotCheck, checked.message);
  }
  if (arguments.json) {
    WriteProblemJson(problems, *system, out);
  } else {
    WriteProblemTable(problems, *system, out);
  }
  // The problems are already written to `out`, so the failure carries an empty message.
  return problems.empty() ? Outcome::Success() : Outcome::Fail(kCheckFoundProblems, {});
}

Outcome RunMenu(const AdminArguments& arguments, const fs::path& home, std::ostream& out) {
  const auto& words = arguments.words;
  // The word after "menu" is tested before the count, so "menu" alone and "menu list" get the
  // general hint, and "menu show" without a user gets the narrower one.
  if (words.size() < 2 || words[1] != "show") return Usage("menu takes show USER");
  if (words.size() != 3) return Usage("menu show takes one user id");
  const auto system = SystemPosition(arguments);
  if (!system) return Usage("--system takes a position from 1 to 40");
  if (arguments.json || arguments.dryRun || arguments.modules)
    return Usage("menu show takes --system N and --language FILE");
  Outcome opened;
  const auto session = LauncherSession::Open(home, opened);
  if (!session) return opened;
  return ShowMenu(*session, {words[2], *system, arguments.language}, out);
}

Outcome RunExport(const AdminArguments& arguments, const fs::path& home, std::ostream& out) {
  if (arguments.words.size() != 2)
    return Usage("export takes one folder (or with --json one file, - for standard output)");
  if (arguments.dryRun || arguments.system || arguments.language || arguments.modules) {
    return Usage("export takes --json only");
  }
  Outcome opened;
  const auto session = LauncherSession::Open(home, opened);
  if (!session) return opened;
  const fs::path target = arguments.words[1];
  // The target can choose JSON without --json: "set.json" and "-" do, while "backup" means a
  // folder of CSV files.
  const bool json = arguments.json || target.extension() == ".json" || target == "-";
  return ExportDefinitions(*session, {target, json ? TransferFormat::Json : TransferFormat::Csv}, out);
}

Outcome RunImport(const AdminArguments& arguments, const fs::path& home, std::ostream& out) {
  if (arguments.words.size() != 2) return Usage("import takes one folder (CSV) or file (JSON)");
  const auto system = SystemPosition(arguments);
  if (!system) return Usage("--system takes a position from 1 to 40");
  // --json is refused here, unlike in export; the path is handed on as given.
  if (arguments.json || arguments.language || arguments.modules)
    return Usage("import takes --dry-run and --system N");
  Outcome opened;
  const auto session = LauncherSession::Open(home, opened);
  if (!session) return opened;
  return ImportDefinitions(*session, {arguments.words[1], arguments.dryRun, *system}, out);
}

}  // namespace

bool IsDefinitionCommand(std::string_view command) {
  return command == "check" || command == "menu" || command == "export" || command == "import";
}

// Needs at least one word, and a command that IsDefinitionCommand accepts: whatever is not check,
// menu or export runs as import. A command added there needs its own line here.
Outcome RunDefinitionCommand(const AdminArguments& arguments, const fs::path& home, std::ostream& out) {
  const std::string& command = arguments.words.front();
  if (command == "check") return RunCheck(arguments, home, out);
  if (command == "menu") return RunMenu(arguments, home, out);
  if (command == "export") return RunExport(arguments, home, out);
  return RunImport(arguments, home, out);
}

}  // namespace korvadmin
