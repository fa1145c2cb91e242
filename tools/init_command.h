// `korvadmin init DIR [--postgres SERVER] [--demo]`: makes a new
// installation in DIR (created when missing): korvalin.ini, the database
// with the data module's schema and the data folder with its system and
// users folders. The database is an SQLite file in DIR, or with --postgres
// the tables are made on a PostgreSQL server (a service name or a libpq
// connection string, never with a password). With --demo the seed of
// data/demo/ (or demo=SEED) fills it.
//
// A folder that already holds any piece of an installation is refused and
// left exactly as it was; so is a seed with a mistake, which is checked
// before anything is written. A failure half way removes what this run made. A
// server database that holds the tables already is refused too.
#pragma once

#include <filesystem>
#include <optional>

#include "modules/qddf/engine.h"
#include "tools/exit_status.h"

namespace korvadmin {

struct InitRequest {
  std::filesystem::path folder;
  bool demo = false;
  std::filesystem::path seedFolder;     // only with demo
  std::optional<std::string> postgres;  // --postgres SERVICE-OR-CONNINFO
};

Outcome InitInstallation(const InitRequest& request);

// The text of a new korvalin.ini, for an SQLite file in the installation or
// for `database`.
std::string SystemIniText();
std::string SystemIniText(const qddf::DatabaseSettings& database);

}  // namespace korvadmin
