#include "modules/qddf/connection_p.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "modules/qddf/installation.h"
#include "modules/qddf/table_p.h"
#include "platform/runtime/thread.h"

namespace qddf {

struct ThreadData {
  // Files first so they are destroyed after nothing; the connection is closed
  // explicitly after them in the destructor.
  std::unique_ptr<Connection> connection;
  std::unique_ptr<SysconfFile> sysconf;
  std::unique_ptr<SysdefFile> sysdef;
  std::unique_ptr<UserComFile> userCom;

  ~ThreadData() {
    sysconf.reset();
    sysdef.reset();
    userCom.reset();
    connection.reset();
  }
};

namespace {

// Every runtime thread closes its files and connection as it ends. Threads
// the runtime does not know (a test's own thread) close theirs when the OS
// thread ends, through the thread_local's destructor.
thread_local std::unique_ptr<ThreadData> tData;

}  // namespace

void InstallThreadEndHook() {
  static std::once_flag once;
  std::call_once(once, [] { korv::AddThreadEndHook([](korv::ThreadNumber) { CloseThreadFiles(); }); });
}

std::int32_t FromSqlite(int code) noexcept {
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kBusy;
    default:
      return kDatabaseError;
  }
}

Statement::~Statement() {
  if (statement_ != nullptr) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

void Statement::BindText(int index, std::string_view text) {
  sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindInt(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }

int Statement::Step() { return sqlite3_step(statement_); }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) {
    return {};
  }
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

bool Statement::IsInteger(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

std::int32_t OpenRaw(const std::string& path, bool create, sqlite3*& out, std::string& errorText) {
  out = nullptr;
  if (!create && !std::filesystem::exists(path)) {
    errorText = "no database file at " + path;
    return kNoDatabase;
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    errorText = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    return FromSqlite(code);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(BusyTimeout().count()));
  out = db;
  return kOk;
}

std::int32_t Connection::Open(const std::string& path, std::unique_ptr<Connection>& out,
                              std::string& errorText) {
  sqlite3* db = nullptr;
  const std::int32_t opened = OpenRaw(path, false, db, errorText);
  if (opened != kOk) {
    return opened;
  }
  std::unique_ptr<Connection> connection(new Connection(db, path));
  sqlite3_stmt* version = nullptr;
  int code = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
  if (code == SQLITE_OK) {
    code = sqlite3_step(version);
  }
  const std::int64_t schema = code == SQLITE_ROW ? sqlite3_column_int64(version, 0) : -1;
  sqlite3_finalize(version);
  if (code != SQLITE_ROW) {
    errorText = sqlite3_errmsg(db);
    return FromSqlite(code);
  }
  if (schema != kSchemaVersion) {
    errorText = path + " has database schema version " + std::to_string(schema) + ", this program reads " +
                std::to_string(kSchemaVersion);
    return kNoDatabase;
  }
  out = std::move(connection);
  return kOk;
}

Connection::~Connection() {
  for (auto& [sql, statement] : statements_) {
    sqlite3_finalize(statement);
  }
  sqlite3_close(db_);
}

sqlite3_stmt* Connection::Prepare(const std::string& sql, std::string& errorText, int& code) {
  if (const auto found = statements_.find(sql); found != statements_.end()) {
    code = SQLITE_OK;
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  code = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (code != SQLITE_OK) {
    errorText = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}

std::string Connection::LastError() const { return sqlite3_errmsg(db_); }

std::int32_t Connection::ReadDataVersion(std::int64_t& out, std::string& errorText) {
  int code = SQLITE_OK;
  if (dataVersion_ == nullptr) {
    dataVersion_ = Prepare("PRAGMA data_version", errorText, code);
    if (dataVersion_ == nullptr) {
      return FromSqlite(code);
    }
  }
  Statement statement(dataVersion_);
  code = statement.Step();
  if (code != SQLITE_ROW) {
    errorText = LastError();
    return FromSqlite(code);
  }
  out = statement.Int(0);
  return kOk;
}

std::int32_t Connection::Stamp(ChangeStamp& out, std::string& errorText) {
  // A held read whose transaction is still open: the connection keeps the
  // read lock (or, in WAL mode, its snapshot), so no other connection's
  // commit can reach what it reads. Should the database have ended the
  // transaction on an error, the stamp is asked for as usual and differs.
  if (heldDepth_ > 0 && sqlite3_get_autocommit(db_) == 0) {
    out.dataVersion = heldDataVersion_;
    out.ownChanges = sqlite3_total_changes64(db_);
    out.heldRead = heldRead_;
    return kOk;
  }
  std::int64_t version = -1;
  if (const std::int32_t read = ReadDataVersion(version, errorText); read != kOk) {
    return read;
  }
  out.dataVersion = version;
  out.ownChanges = sqlite3_total_changes64(db_);
  out.heldRead = 0;
  return kOk;
}

int Connection::Run(const char* sql) {
  std::string ignored;
  int code = SQLITE_OK;
  sqlite3_stmt* prepared = Prepare(sql, ignored, code);
  if (prepared == nullptr) {
    return code;
  }
  Statement statement(prepared);
  code = statement.Step();
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

std::int32_t Connection::BeginHeldRead(std::string& errorText) {
  if (heldDepth_ > 0) {
    ++heldDepth_;
    return kOk;
  }
  if (sqlite3_get_autocommit(db_) == 0) {
    errorText = "a transaction is already open on this connection";
    return kDatabaseError;
  }
  if (const int code = Run("BEGIN"); code != SQLITE_OK) {
    errorText = LastError();
    return FromSqlite(code);
  }
  // BEGIN takes no lock by itself; the first read does, and keeps it until
  // the transaction ends. That read does not wait for a writer: while one is
  // committing, the caller's reads go on one by one, each waiting as usual,
  // so holding a read never adds a wait of its own.
  std::int64_t version = -1;
  sqlite3_busy_timeout(db_, 0);
  const std::int32_t read = ReadDataVersion(version, errorText);
  sqlite3_busy_timeout(db_, static_cast<int>(BusyTimeout().count()));
  if (read != kOk) {
    Run("ROLLBACK");
    return read;
  }
  static std::atomic<std::uint64_t> lastHeldRead{0};
  heldRead_ = lastHeldRead.fetch_add(1, std::memory_order_relaxed) + 1;
  heldDataVersion_ = version;
  heldDepth_ = 1;
  return kOk;
}

void Connection::EndHeldRead() {
  if (heldDepth_ == 0 || --heldDepth_ > 0) {
    return;
  }
  if (sqlite3_get_autocommit(db_) != 0) {
    return;  // the database ended the transaction already
  }
  // A read-only transaction commits without writing anything. Should a
  // commit of rows written meanwhile fail, the transaction is rolled back so
  // the read lock never outlives the held read.
  if (Run("COMMIT") != SQLITE_OK) {
    Run("ROLLBACK");
  }
}

std::int32_t Connection::BeginWrite(std::string& errorText) {
  if (heldDepth_ > 0 || sqlite3_get_autocommit(db_) == 0) {
    errorText = "a transaction is already open on this connection";
    return kDatabaseError;
  }
  if (const int code = Run("BEGIN IMMEDIATE"); code != SQLITE_OK) {
    errorText = LastError();
    return FromSqlite(code);
  }
  return kOk;
}

std::int32_t Connection::CommitWrite(std::string& errorText) {
  if (sqlite3_get_autocommit(db_) != 0) {
    errorText = "the database ended the transaction before its commit";
    return kDatabaseError;
  }
  if (const int code = Run("COMMIT"); code != SQLITE_OK) {
    errorText = LastError();
    Run("ROLLBACK");
    return FromSqlite(code);
  }
  return kOk;
}

void Connection::RollbackWrite() {
  if (sqlite3_get_autocommit(db_) == 0) {
    Run("ROLLBACK");
  }
}

ThreadData& CurrentThreadData() {
  if (!tData) {
    InstallThreadEndHook();
    tData = std::make_unique<ThreadData>();
  }
  return *tData;
}

bool AnyFileOpen(const ThreadData& data) {
  return (data.sysconf && data.sysconf->IsOpen()) || (data.sysdef && data.sysdef->IsOpen()) ||
         (data.userCom && data.userCom->IsOpen());
}

std::int32_t ThreadConnection(Connection*& out, std::string& errorText) {
  ThreadData& data = CurrentThreadData();
  const std::string path = DatabaseFile();
  if (data.connection && data.connection->Path() != path && !AnyFileOpen(data)) {
    data.connection.reset();
  }
  if (!data.connection) {
    if (path.empty()) {
      errorText = "no database file is set for this installation";
      return kNoDatabase;
    }
    const std::int32_t opened = Connection::Open(path, data.connection, errorText);
    if (opened != kOk) {
      return opened;
    }
  }
  // The setting may have changed since the connection was opened.
  sqlite3_busy_timeout(data.connection->Handle(), static_cast<int>(BusyTimeout().count()));
  out = data.connection.get();
  return kOk;
}

Connection* OpenThreadConnection() { return tData ? tData->connection.get() : nullptr; }

SysconfFile& SYSCONF() {
  ThreadData& data = CurrentThreadData();
  if (!data.sysconf) {
    data.sysconf = std::make_unique<SysconfFile>(kSysconfTable);
  }
  return *data.sysconf;
}

SysdefFile& SYSDEF() {
  ThreadData& data = CurrentThreadData();
  if (!data.sysdef) {
    data.sysdef = std::make_unique<SysdefFile>(kSysdefTable);
  }
  return *data.sysdef;
}

UserComFile& USER_COM() {
  ThreadData& data = CurrentThreadData();
  if (!data.userCom) {
    data.userCom = std::make_unique<UserComFile>(kUserComTable);
  }
  return *data.userCom;
}

void CloseThreadFiles() { tData.reset(); }

}  // namespace qddf
