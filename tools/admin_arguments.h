// korvadmin's command line: the command words, its switches and the
// key=value settings the launcher's programs share (home=DIR, also /home=DIR).
//
//   korvadmin [home=DIR] init [DIR] [--postgres SERVER] [--demo] [demo=SEED]
//   korvadmin [home=DIR] migrate [DIR] --to-postgres SERVER | --to-sqlite FILE
//   korvadmin [home=DIR] user add ID [--name TEXT]
//   korvadmin [home=DIR] user passwd|remove ID
//   korvadmin [home=DIR] user list
//   korvadmin [home=DIR] [modules=DIR] check [--system N] [--json]
//   korvadmin [home=DIR] menu show USER [--system N] [--language FILE]
//   korvadmin [home=DIR] export [--json] TARGET
//   korvadmin [home=DIR] import [--dry-run] [--system N] SOURCE
//   korvadmin [COMMAND] --help | --version
//
// Settings and switches may stand anywhere on the line; after "--" the rest
// are command words. The switches are read by QCommandLineParser, the
// settings and words from what it leaves. A password is never taken from the
// command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvadmin {

struct AdminArguments {
  std::vector<std::string> words;         // the command and its positional arguments
  std::optional<std::string> home;        // home=DIR
  std::optional<std::string> demoSeed;    // demo=SEED
  std::optional<std::string> name;        // --name TEXT or --name=TEXT
  std::optional<std::string> postgres;    // --postgres SERVER
  std::optional<std::string> toPostgres;  // --to-postgres SERVER
  std::optional<std::string> toSqlite;    // --to-sqlite FILE
  std::optional<std::string> modules;     // modules=DIR
  std::optional<std::string> system;      // --system N
  std::optional<std::string> language;    // --language FILE
  bool json = false;                      // --json
  bool dryRun = false;                    // --dry-run
  bool demo = false;                      // --demo
  bool help = false;                      // --help, -h, /?
  bool version = false;                   // --version
  std::string error;                      // not empty when the line could not be read
};

AdminArguments ParseArguments(const std::vector<std::string>& arguments);

}  // namespace korvadmin
