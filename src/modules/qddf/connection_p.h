// The calling runtime thread's database connection and the statements it
// runs. Private to the data module.
//
// Design: one Connection per runtime thread, owned by that thread's
// ThreadData together with its file instances, made on first use and
// destroyed by the thread end hook (or QDDF_KILL). A connection is used only
// by its own thread, so it needs no lock. Prepared statements are kept for
// the life of the connection, but every use resets the statement before it
// returns (Statement's destructor), so no statement keeps a read transaction
// open between two calls. The one exception is a held read (ConsistentRead
// in file.h): from BeginHeldRead to the matching EndHeldRead the connection
// stays in one read transaction, and every read in between sees the database
// as it stood when the held read began.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "modules/qddf/engine.h"
#include "modules/qddf/file.h"

namespace qddf {

// One use of a prepared statement: reset when it goes out of scope. Binds
// are 1-based.
class Statement {
 public:
  explicit Statement(EngineStatement* statement) : statement_(statement) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (statement_ != nullptr) statement_->Reset();
  }

  void BindText(int index, std::string_view text) { statement_->BindText(index, text); }
  void BindInt(int index, std::int64_t value) { statement_->BindInt(index, value); }
  StepResult Step() { return statement_->Step(); }

  std::int64_t Int(int column) const { return statement_->Int(column); }
  std::string_view Text(int column) const { return statement_->Text(column); }
  bool IsNull(int column) const { return statement_->IsNull(column); }
  bool IsInteger(int column) const { return statement_->IsInteger(column); }
  std::int32_t ConvertInto(const TableInfo& table, unsigned char* image, std::string& errorText,
                           std::string_view* texts) const {
    return statement_->ConvertInto(table, image, errorText, texts);
  }

 private:
  EngineStatement* statement_;
};

// Where the database stood at one moment, as far as this connection can
// tell: two equal stamps mean no connection committed a change in between.
struct ChangeStamp {
  std::int64_t dataVersion = -1;  // the engine's change counter: commits of other connections
  std::int64_t ownChanges = -1;   // rows this connection has changed
  std::uint64_t heldRead = 0;     // the held read the stamp was taken in; 0 for none
  bool operator==(const ChangeStamp&) const = default;
};

class Connection {
 public:
  // Opens the database; kNoDatabase when there is none of this module's
  // schema version, kUnreachable when its server cannot be reached.
  static std::int32_t Open(const DatabaseSettings& settings, std::unique_ptr<Connection>& out,
                           std::string& errorText);
  ~Connection();

  const DatabaseSettings& Settings() const { return settings_; }
  Engine& Database() const { return *engine_; }

  // The statement for `sql`, prepared once; nullptr with errorText and
  // `code` set on failure.
  EngineStatement* Prepare(const std::string& sql, std::string& errorText, std::int32_t& code);
  std::string LastError() const { return engine_->LastError(); }
  std::int32_t LastCode() const { return engine_->LastCode(); }

  // The stamp of the database now; a short read of its own, so it waits for
  // another connection's lock like any read. kOk, or an error code with
  // errorText. During a held read no other connection can change what this
  // one sees, so the stamp is then made without asking the database.
  std::int32_t Stamp(ChangeStamp& out, std::string& errorText);

  // Starts a held read, or joins the one already held (they nest): opens a
  // read transaction and takes the database's read lock at once, without
  // waiting for it. kOk, or an error code (kBusy while another connection is
  // committing) with errorText and nothing held.
  std::int32_t BeginHeldRead(std::string& errorText);
  // Ends one BeginHeldRead that returned kOk; the last one ends the
  // transaction. Rows this connection wrote in between are committed then.
  void EndHeldRead();
  // A write transaction (WriteTransaction in file.h): the engine's, so other
  // writers wait until it ends; then its commit or rollback. kOk, or an error
  // code with errorText.
  std::int32_t BeginWrite(std::string& errorText);
  std::int32_t CommitWrite(std::string& errorText);
  void RollbackWrite();
  // The number of the held read (unique within the process), 0 when none.
  std::uint64_t HeldRead() const { return heldDepth_ > 0 ? heldRead_ : 0; }

 private:
  Connection(std::unique_ptr<Engine> engine, DatabaseSettings settings)
      : engine_(std::move(engine)), settings_(std::move(settings)) {}

  std::unique_ptr<Engine> engine_;
  DatabaseSettings settings_;
  int heldDepth_ = 0;                  // BeginHeldRead calls not yet ended
  std::uint64_t heldRead_ = 0;         // the number of the current held read
  std::int64_t heldDataVersion_ = -1;  // the change counter when it began
};

// The calling thread's connection to the installation's database, opened
// (or reopened, when the database setting changed and none of the thread's
// files is open) on demand. kOk and `out` set, or an error code with
// errorText.
std::int32_t ThreadConnection(Connection*& out, std::string& errorText);

// The calling thread's connection when it has one open, nullptr otherwise;
// opens nothing.
Connection* OpenThreadConnection();

// Makes every runtime thread close its files and connection as it ends.
// Idempotent; QDDF_INIT calls it before any toolbar thread starts.
void InstallThreadEndHook();

// The thread's file instances, made on first use.
struct ThreadData;
ThreadData& CurrentThreadData();
bool AnyFileOpen(const ThreadData& data);

}  // namespace qddf
