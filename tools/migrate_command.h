// `korvadmin migrate DIR --to-postgres SERVER | --to-sqlite FILE`: moves an
// installation's database to another engine. Every table is copied in one
// transaction into a new database (a server's database that holds the tables
// already is refused, as is an existing file), then each table is read back
// from both and compared: row count and a hash of its content, printed per
// table. Only when every table matches does korvalin.ini name the new
// database; the old one is left as it was, so nothing is lost either way.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "tools/exit_status.h"

namespace korvadmin {

struct MigrateRequest {
  std::filesystem::path installation;
  std::optional<std::string> toPostgres;  // a service name or libpq connection string
  std::optional<std::string> toSqlite;    // a new database file
};

Outcome Migrate(const MigrateRequest& request, std::ostream& out);

}  // namespace korvadmin
