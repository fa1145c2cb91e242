// The SQLite engine: the database is one file of the installation. Its
// tables' implicit row id is the `rowid` the files order equal keys by,
// PRAGMA user_version holds the schema version and PRAGMA data_version
// tells this connection when another one committed.
#include "modules/qddf/engine_sqlite_p.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/read_ahead_p.h"
#include "modules/qddf/row_conversion_p.h"

#include <filesystem>
#include <map>

#include <sqlite3.h>

namespace qddf {
namespace {

std::int32_t FromSqliteCode(int code) noexcept {
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kBusy;
    case SQLITE_NOTADB:
      return kNoDatabase;  // the file is there but holds no database at all
    default:
      return kDatabaseError;
  }
}

// The last failure of a connection, kept where its statements can set it.
struct SqliteErrors {
  sqlite3* db = nullptr;
  std::int32_t code = kOk;
  std::string text;
  bool constraint = false;

  void Remember(int result) {
    code = FromSqliteCode(result);
    text = sqlite3_errmsg(db);
    constraint = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CONSTRAINT;
  }
};

// The current row's columns, read straight from the statement.
struct Columns {
  sqlite3_stmt* statement;

  // The column's value is looked up once for its text and its length. It is
  // read at once, on the connection's own thread (connections are opened
  // without SQLite's mutex: each is used by one thread only).
  std::string_view Text(int column) const {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (text == nullptr) {
      return {};
    }
    return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }
  bool IsInteger(int column) const { return sqlite3_column_type(statement, column) == SQLITE_INTEGER; }
};

class SqliteStatement final : public EngineStatement {
 public:
  SqliteStatement(sqlite3_stmt* statement, SqliteErrors& errors) : statement_(statement), errors_(errors) {}
  ~SqliteStatement() override { sqlite3_finalize(statement_); }

  void BindText(int index, std::string_view text) override {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, std::int64_t value) override { sqlite3_bind_int64(statement_, index, value); }
  StepResult Step() override {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
      return StepResult::kRow;
    }
    if (code == SQLITE_DONE) {
      return StepResult::kDone;
    }
    errors_.Remember(code);
    return StepResult::kError;
  }
  void Reset() override {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  void Send() override {}
  int ColumnCount() const override { return sqlite3_column_count(statement_); }
  std::int64_t Int(int column) const override { return Columns{statement_}.Int(column); }
  std::string_view Text(int column) const override { return Columns{statement_}.Text(column); }
  bool IsNull(int column) const override { return Columns{statement_}.IsNull(column); }
  bool IsInteger(int column) const override { return Columns{statement_}.IsInteger(column); }

  // A scan converts every column of every row: read directly, without a
  // virtual call for each.
  std::int32_t ConvertInto(const TableInfo& table, unsigned char* image, std::string& errorText,
                           std::string_view* texts) const override {
    return row_conversion::Convert(table, Columns{statement_}, image, errorText, texts);
  }

 private:
  sqlite3_stmt* statement_;
  SqliteErrors& errors_;
};

class SqliteEngine final : public Engine {
 public:
  SqliteEngine(sqlite3* db, std::string path) : db_(db), name_(std::move(path)) { errors_.db = db; }
  ~SqliteEngine() override {
    statements_.clear();
    sqlite3_close(db_);
  }

  EngineStatement* Prepare(const std::string& sql, std::int32_t& code, std::string& errorText) override {
    if (const auto found = statements_.find(sql); found != statements_.end()) {
      code = kOk;
      return found->second.get();
    }
    sqlite3_stmt* statement = nullptr;
    const int result =
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (result != SQLITE_OK) {
      errors_.Remember(result);
      errorText = errors_.text;
      code = errors_.code;
      sqlite3_finalize(statement);
      return nullptr;
    }
    code = kOk;
    auto& kept = statements_[sql];
    kept = std::make_unique<SqliteStatement>(statement, errors_);
    return kept.get();
  }

  std::int32_t Execute(const std::string& sql, std::string& errorText) override {
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (code != SQLITE_OK) {
      errors_.Remember(code);
      errorText = errors_.text;
      return errors_.code;
    }
    return kOk;
  }

  std::int32_t LastCode() const override { return errors_.code; }
  std::string LastError() const override { return errors_.text; }
  bool LastWasConstraint() const override { return errors_.constraint; }
  std::int64_t Changes() const override { return sqlite3_changes64(db_); }
  std::int64_t TotalChanges() const override { return sqlite3_total_changes64(db_); }

  void SetBusyTimeout(std::chrono::milliseconds timeout) override {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
    timeout_ = timeout;
  }

  std::int32_t BeginWrite(std::string& errorText) override { return Execute("BEGIN IMMEDIATE", errorText); }
  std::int32_t Commit(std::string& errorText) override { return Execute("COMMIT", errorText); }
  void Rollback() override {
    if (sqlite3_get_autocommit(db_) == 0) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  std::int32_t BeginHeldRead(std::int64_t& version, std::string& errorText) override {
    if (const std::int32_t begun = Execute("BEGIN", errorText); begun != kOk) {
      return begun;
    }
    // BEGIN takes no lock by itself; the first read does, and keeps it until
    // the transaction ends. That read does not wait for a writer: while one
    // is committing, the caller's reads go on one by one, each waiting as
    // usual, so holding a read never adds a wait of its own.
    sqlite3_busy_timeout(db_, 0);
    const std::int32_t read = ChangeCounter(version, errorText);
    sqlite3_busy_timeout(db_, static_cast<int>(timeout_.count()));
    if (read != kOk) {
      Rollback();
    }
    return read;
  }

  std::int32_t ChangeCounter(std::int64_t& out, std::string& errorText) override {
    std::int32_t code = kOk;
    EngineStatement* statement = Prepare("PRAGMA data_version", code, errorText);
    if (statement == nullptr) {
      return code;
    }
    const StepResult step = statement->Step();
    if (step == StepResult::kRow) {
      out = statement->Int(0);
    } else {
      errorText = errors_.text;
    }
    statement->Reset();
    return step == StepResult::kRow ? kOk : errors_.code;
  }

  std::int32_t RowIdsTaken(const std::string&, std::string&) override {
    return kOk;  // SQLite always gives a new record a row id above the highest
  }

  std::size_t ScanBatch() const override { return kReadAheadRecords; }
  // SQLite seeks only on the part of such a comparison that is the key.
  bool SeeksRowValues() const override { return false; }
  std::uint64_t RoundTrips() const override { return 0; }
  const std::string& Name() const override { return name_; }

 private:
  sqlite3* db_;
  std::string name_;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
  std::chrono::milliseconds timeout_{0};
  SqliteErrors errors_;
};

std::int32_t OpenFile(const std::string& path, CreateMissing create, sqlite3*& out, std::string& errorText) {
  out = nullptr;
  if (create == CreateMissing::kNo && !std::filesystem::exists(path)) {
    errorText = "no database file at " + path;
    return kNoDatabase;
  }
  sqlite3* db = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | (create == CreateMissing::kYes ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    errorText = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close(db);
    return FromSqliteCode(code);
  }
  sqlite3_extended_result_codes(db, 1);
  out = db;
  return kOk;
}

}  // namespace

std::int32_t OpenSqlite(const std::string& path, std::unique_ptr<Engine>& out, std::string& errorText) {
  sqlite3* db = nullptr;
  if (const std::int32_t opened = OpenFile(path, CreateMissing::kNo, db, errorText); opened != kOk) {
    return opened;
  }
  auto engine = std::make_unique<SqliteEngine>(db, path);
  // Reading the schema version already waits for a writer that holds the file.
  engine->SetBusyTimeout(BusyTimeout());
  std::int32_t code = kOk;
  EngineStatement* version = engine->Prepare("PRAGMA user_version", code, errorText);
  if (version == nullptr) {
    return code;
  }
  const StepResult step = version->Step();
  const std::int64_t schema = step == StepResult::kRow ? version->Int(0) : -1;
  if (step != StepResult::kRow) {
    errorText = path + ": " + engine->LastError();
    return engine->LastCode();
  }
  version->Reset();
  if (schema != kSchemaVersion) {
    errorText = path + " has database schema version " + std::to_string(schema) + ", this program reads " +
                std::to_string(kSchemaVersion);
    return kNoDatabase;
  }
  out = std::move(engine);
  return kOk;
}

std::int32_t CreateSqliteSchema(const std::string& path, std::string_view schema, std::string& errorText) {
  sqlite3* db = nullptr;
  if (const std::int32_t opened = OpenFile(path, CreateMissing::kYes, db, errorText); opened != kOk) {
    return opened;
  }
  SqliteEngine engine(db, path);
  const std::string sql = "BEGIN IMMEDIATE;\n" + std::string(schema) + "\nCOMMIT;";
  const std::int32_t result = engine.Execute(sql, errorText);
  if (result != kOk) {
    engine.Rollback();
  }
  return result;
}

}  // namespace qddf
