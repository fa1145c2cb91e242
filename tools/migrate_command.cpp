/*
 * Moves an installation's rows into a newly created database, hashes both sides to compare them,
 * and then rewrites the ini file's database keys. One table list drives both passes: Copy and
 * Summarise build the same SELECT from it, so the columns written are the columns compared.
 * Migrate checks the request and opens the source before it creates anything, holds one read state
 * on the source through copy and check, and commits the target before reading it back. A failure
 * at any step before the key writing leaves the ini file untouched.
 */
#include "tools/migrate_command.h"

#include <array>
#include <chrono>
#include <ostream>
#include <vector>

#include <sodium.h>

#include "modules/qddf/engine.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/system.h"
#include "platform/runtime/ini_file.h"
#include "tools/admin_database.h"
#include "tools/installation_layout.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// The module's tables with their columns, in an order that lists every row
// the same way on both engines. Decimal columns print their numbers the way
// their engine likes ("2.5", "2.50", "2.5000"), so they are compared by value.
struct TableCopy {
  const char* table;
  // Copy selects and inserts by this one list, and Summarise matches cells to names by index, so
  // position is what ties a value to its column.
  std::vector<const char*> columns;
  // A subset of columns, spelled exactly alike, because Summarise finds them by comparing the
  // names.
  std::vector<const char*> decimals;
  // Must settle the place of every row, since the hash depends on the order in which rows arrive;
  // two rows that tie could come out differently on the two engines.
  const char* order;
  bool rowIds;  // the table has the row ids the files order equal keys by
};

// "desc" carries its own quotes because it is a reserved word in SQL. A column left out of a list
// here is neither copied nor compared, so a schema change has to be followed in this table.
const std::vector<TableCopy>& Tables() {
  static const std::vector<TableCopy> tables = {
      {"sysconf",
       {"rowid",     "oid",      "type",        "progid",   "sortdesc", "name",    "sysmask",
        "iconfile",  "dllname",  "parentid",    "menutype", "hidden",   "itempos", "funcno",
        "dllprocno", "kv_basic", "kv_personal", "iconno",   "toolbar",  "defsetup"},
       {"kv_basic", "kv_personal", "iconno", "toolbar", "defsetup"},
       "rowid",
       true},
      {"sysdef",
       {"rowid", "oid", "type", "code", "\"desc\"", "icon", "name", "text", "seq", "value"},
       {"value"},
       "rowid",
       true},
      {"user_com", {"rowid", "com_code", "com_name"}, {}, "rowid", true},
      {"users", {"user_id", "password_hash", "enabled"}, {}, "user_id", false},
      {"options",
       {"company_code", "option_group", "name", "value"},
       {},
       "company_code, option_group, name",
       false},
  };
  return tables;
}

std::string Join(const std::vector<const char*>& parts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += i == 0 ? "" : separator;
    text += parts[i];
  }
  return text;
}

// Names and order go into the SQL as plain text, which works because they come from the fixed list
// in Tables and not from input.
std::string SelectAll(const TableCopy& table) {
  return "SELECT " + Join(table.columns, ", ") + " FROM " + table.table + " ORDER BY " + table.order;
}

// A decimal's text without trailing zeros after its point: "2.50" and
// "2.5" are the same number.
std::string PlainDecimal(std::string text) {
  // Whole numbers must pass unchanged, or "100" would shrink to "1"; text with an exponent is left
  // alone too, as its last zeros may belong to the exponent.
  if (text.find('.') != std::string::npos && text.find_first_of("eE") == std::string::npos) {
    // "2.50" keeps everything up to the 5 and gives "2.5"; "3.00" is cut to "3." here and loses
    // the point on the next line.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // Empty text counts as zero, so an empty decimal on one side and a 0 on the other compare as
  // equal.
  return text.empty() ? "0" : text;
}

struct Summary {
  std::size_t rows = 0;
  std::string hash;  // hex
};

// Counts and hashes a table's rows as the database lists them.
std::optional<Summary> Summarise(AdminDatabase& database, const TableCopy& table, std::string& error) {
  const auto rows = database.Run(SelectAll(table));
  if (!rows) {
    error = database.LastError();
    return std::nullopt;
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  for (const SqlRow& row : *rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Integers are turned into text before hashing, so a value that one engine returns as a
      // number and the other as the same digits in text still matches.
      std::string value = std::holds_alternative<std::int64_t>(row[i])
                              ? std::to_string(std::get<std::int64_t>(row[i]))
                              : std::get<std::string>(row[i]);
      for (const char* decimal : table.decimals) {
        if (std::string_view(decimal) == table.columns[i]) value = PlainDecimal(value);
      }
      // Length first, so no two rows hash alike by moving a boundary.
      const std::string framed = std::to_string(value.size()) + ":" + value;
      // The cells "ab", "c" feed in as "2:ab1:c", while "a", "bc" feed in as "1:a2:bc"; without
      // the lengths both would be "abc".
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(framed.data()), framed.size());
    }
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>("\n"), 1);
  }
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  // Two hex digits for each byte, and one more place for the terminating zero that sodium_bin2hex
  // writes.
  std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return Summary{rows->size(), std::string(hex.data())};
}

// Reads the whole table into memory and inserts it row by row. It neither begins nor ends a
// transaction: the caller has to open one on the target and roll it back when this returns false.
bool Copy(AdminDatabase& from, AdminDatabase& to, const TableCopy& table, std::string& error) {
  const auto rows = from.Run(SelectAll(table));
  if (!rows) {
    error = "reading " + std::string(table.table) + ": " + from.LastError();
    return false;
  }
  // One placeholder for each column: three columns give "?, ?, ?".
  std::string marks;
  for (std::size_t i = 0; i < table.columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
  const std::string insert = "INSERT INTO " + std::string(table.table) + " (" + Join(table.columns, ", ") +
                             ") VALUES (" + marks + ")";
  for (const SqlRow& row : *rows) {
    if (!to.Run(insert, row)) {
      error = "writing " + std::string(table.table) + ": " + to.LastError();
      return false;
    }
  }
  // The row ids were inserted with explicit values, so the target is told about them once the last
  // row is in. Tables without row ids skip this step.
  if (table.rowIds && !to.RowIdsTaken(table.table)) {
    error = "writing " + std::string(table.table) + ": " + to.LastError();
    return false;
  }
  return true;
}

Outcome Failed(std::string text) { return Outcome::Fail(ExitStatus::Failed, std::move(text)); }

}  // namespace

Outcome Migrate(const MigrateRequest& request, std::ostream& out) {
  // Equal flags mean that both targets were given or neither was; exactly one is required.
  if (request.toPostgres.has_value() == request.toSqlite.has_value()) {
    return Outcome::Fail(ExitStatus::Usage, "migrate takes one of --to-postgres SERVER and --to-sqlite FILE");
  }
  std::error_code error;
  const fs::path folder = fs::absolute(request.installation, error).lexically_normal();
  const fs::path ini = folder / kSystemIniName;
  if (error || !fs::is_regular_file(ini, error)) {
    return Outcome::Fail(ExitStatus::InstallationState, "no installation at " + folder.string());
  }
  // The folder has to be set before INIT reads the installation, and the current database settings
  // are taken only after INIT has succeeded.
  qddf::SetInstallationFolder(folder.string());
  qddf::CDRXSYSTEM system;
  if (const std::int32_t result = system.INIT(); result != qddf::kOk) {
    return Outcome::Fail(ExitStatus::InstallationState,
                         "cannot read " + ini.string() + ": " + std::string(qddf::Describe(result)));
  }
  const qddf::DatabaseSettings source = qddf::CurrentDatabaseSettings();

  qddf::DatabaseSettings target;
  if (request.toPostgres) {
    std::string problem;
    if (qddf::ParseServerSettings(*request.toPostgres, target, problem) != qddf::kOk) {
      return Outcome::Fail(ExitStatus::Usage, "--to-postgres: " + problem);
    }
  } else {
    target.file = fs::absolute(*request.toSqlite, error).lexically_normal().string();
    // symlink_status looks at the link itself, so a link that points nowhere still counts as an
    // existing file and is refused.
    if (error || fs::exists(fs::symlink_status(target.file, error))) {
      return Outcome::Fail(ExitStatus::InstallationState,
                           target.file + " exists already; migrate makes a new database file");
    }
  }
  // Tested before CreateSchema, so naming the current database again is reported as a usage error
  // and not as a database that exists already.
  if (target == source) {
    return Outcome::Fail(ExitStatus::Usage,
                         "the installation's database is " + qddf::DescribeDatabase(source) + " already");
  }

  std::string text;
  std::int32_t code = qddf::kOk;
  // The source is opened before the target is created, so an unreachable source does not leave an
  // empty new database behind.
  const auto from = AdminDatabase::Open(source, text, &code);
  if (!from) {
    return Failed(text);
  }
  // The tables are made here, ahead of the copy's transaction, which is why a later rollback
  // leaves them in place but empty.
  if (const std::int32_t made = qddf::CreateSchema(target, text); made != qddf::kOk) {
    return Outcome::Fail(made == qddf::kDatabaseExists ? ExitStatus::InstallationState : ExitStatus::Failed,
                         "cannot create the database " + qddf::DescribeDatabase(target) + ": " + text);
  }
  const auto to = AdminDatabase::Open(target, text);
  if (!to) {
    return Failed(text);
  }
  // Other desktops may write meanwhile; the copy and the check read one
  // state of the old database, and the new one is only used once it matches.
  if (!from->HoldRead()) {
    return Failed("cannot read " + qddf::DescribeDatabase(source) + ": " + from->LastError());
  }
  if (!to->Begin()) {
    return Failed("cannot start writing " + qddf::DescribeDatabase(target) + ": " + to->LastError());
  }
  for (const TableCopy& table : Tables()) {
    if (!Copy(*from, *to, table, text)) {
      // Copy has already stored the database's message in text, so rolling back cannot replace the
      // error that is reported.
      to->Rollback();
      return Failed(text + "; nothing was kept in " + qddf::DescribeDatabase(target) +
                    " but its empty tables");
    }
  }
  if (!to->Commit()) {
    return Failed("cannot commit the copy: " + to->LastError());
  }

  out << "Copied " << qddf::DescribeDatabase(source) << " to " << qddf::DescribeDatabase(target) << ":\n";
  bool same = true;
  // The target is read after its commit, so the check covers what was stored. A table that differs
  // does not end the loop: the remaining ones are still listed, and the result is judged
  // afterwards.
  for (const TableCopy& table : Tables()) {
    const auto before = Summarise(*from, table, text);
    // Skipped when the source could not be read, so text still holds the first error.
    const auto after = before ? Summarise(*to, table, text) : std::nullopt;
    if (!before || !after) {
      return Failed("cannot check " + std::string(table.table) + ": " + text);
    }
    const bool equal = before->rows == after->rows && before->hash == after->hash;
    same = same && equal;
    // Pads names to ten characters: "users" gets five blanks, "user_com" two. The subtraction is
    // unsigned, so a table name longer than ten needs a wider column. The printed hash is
    // shortened to 16 digits, but the comparison used the full one.
    out << "  " << table.table << std::string(10 - std::string_view(table.table).size(), ' ') << after->rows
        << " rows, content hash " << after->hash.substr(0, 16) << (equal ? "  same on both" : "  DIFFERS")
        << '\n';
    if (!equal) {
      out << "    was " << before->rows << " rows, content hash " << before->hash.substr(0, 16) << '\n';
    }
  }
  if (!same) {
    return Failed("the copy differs from the original; korvalin.ini still names " +
                  qddf::DescribeDatabase(source));
  }

  // The [Database] keys of the new engine; those of the old one are emptied
  // so the file reads plainly.
  const std::pair<const char*, std::string> keys[] = {
      {"File", target.file},
      {"Service", target.service},
      {"Host", target.host},
      {"Port", target.port},
      {"Name", target.name},
      {"User", target.user},
      {"SslMode", target.sslMode},
      {"SslRootCert", target.sslRootCert},
      {"Driver", target.driver == qddf::Driver::kPostgresql ? "postgresql" : "sqlite"}};
  // Reached only when each table matched, because from the first write on the file no longer
  // describes the old database alone.
  for (const auto& [key, value] : keys) {
    // A key is written if it has a new value or an old one to clear. A Host that was set is
    // emptied when the target has none, while a key that is empty on both sides is not added to
    // the file.
    const bool present = !korv::IniFile::Read(ini.string(), "Database", key).empty();
    if ((present || !value.empty()) &&
        korv::IniFile::Write(ini.string(), "Database", key, value) != korv::IniWriteResult::Ok) {
      return Failed("the copy is complete, but " + ini.string() + " could not be changed to name it");
    }
  }
  out << "korvalin.ini now names " << qddf::DescribeDatabase(target) << "; " << qddf::DescribeDatabase(source)
      << " was left as it was.\n";
  return Outcome::Success();
}

}  // namespace korvadmin
