#include "tools/admin_database.h"

#include <sqlite3.h>

#include "modules/qddf/installation.h"

namespace korvadmin {

std::unique_ptr<AdminDatabase> AdminDatabase::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, static_cast<int>(qddf::BusyTimeout().count()));
  std::unique_ptr<AdminDatabase> database(new AdminDatabase(db));
  const auto version = database->Run("PRAGMA user_version");
  if (!version || version->empty() || !std::holds_alternative<std::int64_t>(version->front().front()) ||
      std::get<std::int64_t>(version->front().front()) != qddf::kSchemaVersion) {
    error = "no Korvalin database: " + path;
    return nullptr;
  }
  return database;
}

AdminDatabase::~AdminDatabase() { sqlite3_close(db_); }

std::optional<std::vector<SqlRow>> AdminDatabase::Run(std::string_view sql, const SqlRow& values) {
  lastWasConstraint_ = false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db_);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
      sqlite3_bind_int64(statement, index, *number);
    } else {
      const std::string& text = std::get<std::string>(values[i]);
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  std::vector<SqlRow> rows;
  int code = SQLITE_OK;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    SqlRow row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
        row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        row.emplace_back(std::string(text ? text : ""));
      }
    }
    rows.push_back(std::move(row));
  }
  if (code != SQLITE_DONE) {
    lastError_ = sqlite3_errmsg(db_);
    lastWasConstraint_ = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_CONSTRAINT;
    sqlite3_finalize(statement);
    return std::nullopt;
  }
  sqlite3_finalize(statement);
  return rows;
}

std::int64_t AdminDatabase::Changes() const { return sqlite3_changes64(db_); }

bool AdminDatabase::Begin() { return Run("BEGIN IMMEDIATE").has_value(); }

bool AdminDatabase::Commit() { return Run("COMMIT").has_value(); }

void AdminDatabase::Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

}  // namespace korvadmin
