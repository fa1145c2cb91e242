#include "modules/qddf/connection_p.h"

#include <atomic>
#include <mutex>

#include "modules/qddf/data_log.h"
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

std::int32_t Connection::Open(const DatabaseSettings& settings, std::unique_ptr<Connection>& out,
                              std::string& errorText) {
  std::unique_ptr<Engine> engine;
  if (const std::int32_t opened = Engine::Open(settings, engine, errorText); opened != kOk) {
    return opened;
  }
  out.reset(new Connection(std::move(engine), settings));
  return kOk;
}

Connection::~Connection() {
  if (engine_->InTransaction()) {
    engine_->Rollback();
  }
}

EngineStatement* Connection::Prepare(const std::string& sql, std::string& errorText, std::int32_t& code) {
  return engine_->Prepare(sql, code, errorText);
}

std::int32_t Connection::Stamp(ChangeStamp& out, std::string& errorText) {
  // A held read whose transaction is still open: the connection keeps its
  // snapshot (or SQLite's read lock), so no other connection's commit can
  // reach what it reads. Should the database have ended the transaction on
  // an error, the stamp is asked for as usual and differs.
  if (heldDepth_ > 0 && engine_->InTransaction()) {
    out.dataVersion = heldDataVersion_;
    out.ownChanges = engine_->TotalChanges();
    out.heldRead = heldRead_;
    return kOk;
  }
  std::int64_t version = -1;
  if (const std::int32_t read = engine_->ChangeCounter(version, errorText); read != kOk) {
    return read;
  }
  out.dataVersion = version;
  out.ownChanges = engine_->TotalChanges();
  out.heldRead = 0;
  return kOk;
}

std::int32_t Connection::BeginHeldRead(std::string& errorText) {
  if (heldDepth_ > 0) {
    ++heldDepth_;
    return kOk;
  }
  if (engine_->InTransaction()) {
    errorText = "a transaction is already open on this connection";
    return kDatabaseError;
  }
  std::int64_t version = -1;
  if (const std::int32_t begun = engine_->BeginHeldRead(version, errorText); begun != kOk) {
    return begun;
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
  if (!engine_->InTransaction()) {
    return;  // the database ended the transaction already
  }
  // A read-only transaction commits without writing anything. Should a
  // commit of rows written meanwhile fail, the transaction is rolled back so
  // the read lock never outlives the held read.
  std::string ignored;
  if (engine_->Commit(ignored) != kOk) {
    engine_->Rollback();
  }
}

std::int32_t Connection::BeginWrite(std::string& errorText) {
  if (heldDepth_ > 0 || engine_->InTransaction()) {
    errorText = "a transaction is already open on this connection";
    return kDatabaseError;
  }
  return engine_->BeginWrite(errorText);
}

std::int32_t Connection::CommitWrite(std::string& errorText) {
  if (const std::int32_t committed = engine_->Commit(errorText); committed != kOk) {
    RollbackWrite();
    return committed;
  }
  return kOk;
}

void Connection::RollbackWrite() {
  if (engine_->InTransaction()) {
    engine_->Rollback();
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
  const DatabaseSettings settings = CurrentDatabaseSettings();
  if (data.connection && !(data.connection->Settings() == settings) && !AnyFileOpen(data)) {
    data.connection.reset();
  }
  if (!data.connection) {
    const std::int32_t opened = Connection::Open(settings, data.connection, errorText);
    if (opened != kOk) {
      qCDebug(lcData, "database %s could not be opened (%d): %s", DescribeDatabase(settings).c_str(),
              int{opened}, errorText.c_str());
      return opened;
    }
    qCDebug(lcData, "database %s opened on runtime thread %d", DescribeDatabase(settings).c_str(),
            korv::CurrentThreadNumber());
  }
  // The setting may have changed since the connection was opened.
  data.connection->Database().SetBusyTimeout(BusyTimeout());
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
