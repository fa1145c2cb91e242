// `korvadmin export` and `korvadmin import`: an installation's menu
// definitions, menu switches, menu settings and language files, and each
// user's toolbar, shortcut and external-program definitions, as files.
//
// Two forms, holding the same:
//   CSV   a folder in the demo seed's layout (data/demo/README.md):
//         menu.csv, menu_switches.csv, toolbars.csv, external_programs.csv
//         and system/ with the files of the data folder's system folder.
//         menu.csv has the seed's columns and, after them, sortdesc, iconno,
//         basic and personal, which the seed leaves to their defaults (the
//         item number, 0, 1, 0) and which import takes so when they are missing.
//   JSON  one file, one array per table, one record a line, the system
//         files' text in it ("base64" instead of "text" for bytes that are
//         not UTF-8).
// An external program's target names the installation folder as
// {installation}. Export writes the same bytes for the same definitions, so
// exporting what was imported gives the file again.
//
// Import reads and checks the whole file first, then, in one transaction,
// writes what changed and runs the same check as `korvadmin check` on the
// result, with the imported menu settings and language files. A file with a
// mistake, or whose definitions would break the menu (a loop of parents, a
// parent that is not defined, a duplicate item number, an item that runs
// nothing), is refused with its file, line and reason, and nothing changes.
// --dry-run shows what would change and what check would report, and
// changes nothing. The system files are written after the transaction has
// committed, each replaced whole.
#pragma once

#include <filesystem>
#include <ostream>

#include "tools/exit_status.h"

namespace korvadmin {

class LauncherSession;

enum class TransferFormat { Csv, Json };

struct ExportRequest {
  std::filesystem::path target;  // a folder (CSV) or a file, "-" for standard output (JSON)
  TransferFormat format = TransferFormat::Csv;
};

struct ImportRequest {
  std::filesystem::path source;  // a folder: CSV; a file: JSON
  bool dryRun = false;
  std::int16_t system = 7;  // the system position whose menu must not break
};

Outcome ExportDefinitions(LauncherSession& session, const ExportRequest& request, std::ostream& out);
Outcome ImportDefinitions(LauncherSession& session, const ImportRequest& request, std::ostream& out);

}  // namespace korvadmin
