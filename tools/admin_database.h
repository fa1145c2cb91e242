// korvadmin's own connection to an installation's database, for the writes
// the launcher never makes (seeding, users) and that must land together or
// not at all. Every value reaches SQL as a bound parameter. It runs on the
// data module's engine, so it works on SQLite and on a server alike.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "modules/qddf/engine.h"

namespace korvadmin {

using SqlValue = std::variant<std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

class AdminDatabase {
 public:
  // Opens an existing database made by the data module (its schema version);
  // nullptr with `error` (and `code`, the data module's result) set otherwise.
  static std::unique_ptr<AdminDatabase> Open(const qddf::DatabaseSettings& settings, std::string& error,
                                             std::int32_t* code = nullptr);
  // The SQLite file at `path`.
  static std::unique_ptr<AdminDatabase> Open(const std::string& path, std::string& error);
  ~AdminDatabase();
  AdminDatabase(const AdminDatabase&) = delete;
  AdminDatabase& operator=(const AdminDatabase&) = delete;

  // Runs one statement with `values` bound to its '?' in order. Returns the
  // rows it gave, as text or whole numbers by column; nullopt on failure,
  // with LastError() saying why.
  std::optional<std::vector<SqlRow>> Run(std::string_view sql, const SqlRow& values = {});
  // The number of rows the last Run changed.
  std::int64_t Changes() const;
  // True when the last failure was a broken UNIQUE or PRIMARY KEY constraint.
  bool LastWasConstraint() const { return lastWasConstraint_; }
  const std::string& LastError() const { return lastError_; }

  bool Begin();
  bool Commit();
  void Rollback();
  // Holds every read until Rollback to one state of the database.
  bool HoldRead() {
    std::int64_t version = 0;
    return engine_->BeginHeldRead(version, lastError_) == qddf::kOk;
  }
  // After records were copied in with their row ids (Engine::RowIdsTaken).
  bool RowIdsTaken(const std::string& table) { return engine_->RowIdsTaken(table, lastError_) == qddf::kOk; }

  // Requests sent to the database so far (0 on SQLite).
  std::uint64_t RoundTrips() const { return engine_->RoundTrips(); }

 private:
  explicit AdminDatabase(std::unique_ptr<qddf::Engine> engine) : engine_(std::move(engine)) {}
  std::unique_ptr<qddf::Engine> engine_;
  std::string lastError_;
  bool lastWasConstraint_ = false;
};

}  // namespace korvadmin
