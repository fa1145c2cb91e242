/*
 * Wraps a qddf engine for korvadmin: Open connects to the database and hands the engine to an
 * AdminDatabase, and Run sends it one statement at a time and returns the rows. Failures after
 * opening are reported by return value, with the text left in lastError_. Begin and Commit bracket
 * a write, and whatever is still uncommitted on destruction is rolled back.
 */
#include "tools/admin_database.h"

#include "modules/qddf/installation.h"

namespace korvadmin {

std::unique_ptr<AdminDatabase> AdminDatabase::Open(const qddf::DatabaseSettings& settings, std::string& error,
                                                   std::int32_t* code) {
  std::unique_ptr<qddf::Engine> engine;
  std::string text;
  const std::int32_t opened = qddf::Engine::Open(settings, engine, text);
  // Filled on success as well as failure, for callers that must tell a missing database from other
  // errors.
  if (code != nullptr) {
    *code = opened;
  }
  if (opened != qddf::kOk) {
    error =
        opened == qddf::kNoDatabase ? "no Korvalin database: " + text : "cannot open the database: " + text;
    return nullptr;
  }
  return std::unique_ptr<AdminDatabase>(new AdminDatabase(std::move(engine)));
}

std::unique_ptr<AdminDatabase> AdminDatabase::Open(const std::string& path, std::string& error) {
  qddf::DatabaseSettings settings;
  settings.file = path;
  return Open(settings, error);
}

AdminDatabase::~AdminDatabase() { engine_->Rollback(); }

// An empty vector means the statement succeeded without rows; nullopt means it failed.
std::optional<std::vector<SqlRow>> AdminDatabase::Run(std::string_view sql, const SqlRow& values) {
  // Cleared first, so that a failed Prepare is not taken for the constraint violation of an
  // earlier call.
  lastWasConstraint_ = false;
  std::int32_t code = qddf::kOk;
  qddf::EngineStatement* statement = engine_->Prepare(std::string(sql), code, lastError_);
  if (statement == nullptr) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Parameters count from 1, so values[0] is bound at index 1.
    const int index = static_cast<int>(i) + 1;
    if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
      statement->BindInt(index, *number);
    } else {
      statement->BindText(index, std::get<std::string>(values[i]));
    }
  }
  std::vector<SqlRow> rows;
  qddf::StepResult step;
  while ((step = statement->Step()) == qddf::StepResult::kRow) {
    SqlRow row;
    for (int column = 0; column < statement->ColumnCount(); ++column) {
      if (statement->IsInteger(column)) {
        row.emplace_back(statement->Int(column));
      } else {
        row.emplace_back(std::string(statement->Text(column)));
      }
    }
    rows.push_back(std::move(row));
  }
  statement->Reset();
  // A failure midway discards the rows already read, so callers never get a partial result.
  if (step != qddf::StepResult::kDone) {
    lastError_ = engine_->LastError();
    lastWasConstraint_ = engine_->LastWasConstraint();
    return std::nullopt;
  }
  return rows;
}

std::int64_t AdminDatabase::Changes() const { return engine_->Changes(); }

bool AdminDatabase::Begin() {
  if (engine_->BeginWrite(lastError_) != qddf::kOk) {
    return false;
  }
  return true;
}

bool AdminDatabase::Commit() { return engine_->Commit(lastError_) == qddf::kOk; }

void AdminDatabase::Rollback() { engine_->Rollback(); }

}  // namespace korvadmin
