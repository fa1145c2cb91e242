#include "modules/qddf/connection_p.h"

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

std::int32_t Connection::Stamp(ChangeStamp& out, std::string& errorText) {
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
  out.dataVersion = statement.Int(0);
  out.ownChanges = sqlite3_total_changes64(db_);
  return kOk;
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
