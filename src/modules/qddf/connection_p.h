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
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "modules/qddf/file.h"

namespace qddf {

// Maps an SQLite result code to the module's: busy and locked give kBusy,
// everything else kDatabaseError.
std::int32_t FromSqlite(int code) noexcept;

// One use of a prepared statement. Binds are 1-based like SQLite's.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  void BindText(int index, std::string_view text);
  void BindInt(int index, std::int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();

  std::int64_t Int(int column) const;
  std::string_view Text(int column) const;
  bool IsNull(int column) const;
  bool IsInteger(int column) const;
  sqlite3_stmt* Handle() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

// Where the database stood at one moment, as far as this connection can
// tell: two equal stamps mean no connection committed a change in between.
struct ChangeStamp {
  std::int64_t dataVersion = -1;  // SQLite's data_version: commits of other connections
  std::int64_t ownChanges = -1;   // rows this connection has changed
  std::uint64_t heldRead = 0;     // the held read the stamp was taken in; 0 for none
  bool operator==(const ChangeStamp&) const = default;
};

class Connection {
 public:
  // Opens an existing database; kNoDatabase when the file is missing or
  // has no tables of this module's schema version.
  static std::int32_t Open(const std::string& path, std::unique_ptr<Connection>& out,
                           std::string& errorText);
  ~Connection();

  const std::string& Path() const { return path_; }
  sqlite3* Handle() const { return db_; }

  // The statement for `sql`, prepared once; nullptr with errorText set on failure.
  sqlite3_stmt* Prepare(const std::string& sql, std::string& errorText, int& code);
  std::string LastError() const;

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
  // A write transaction (WriteTransaction in file.h): begins it with the
  // write lock taken at once, waiting up to the busy timeout; commits it;
  // rolls it back. kOk, or an error code with errorText.
  std::int32_t BeginWrite(std::string& errorText);
  std::int32_t CommitWrite(std::string& errorText);
  void RollbackWrite();

  // The number of the held read (unique within the process), 0 when none.
  std::uint64_t HeldRead() const { return heldDepth_ > 0 ? heldRead_ : 0; }

 private:
  Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

  // Runs a statement that returns no rows (BEGIN, COMMIT, ROLLBACK).
  int Run(const char* sql);
  // The data_version query itself.
  std::int32_t ReadDataVersion(std::int64_t& out, std::string& errorText);

  sqlite3* db_;
  std::string path_;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
  sqlite3_stmt* dataVersion_ = nullptr;  // one of statements_, kept at hand for Stamp
  int heldDepth_ = 0;                    // BeginHeldRead calls not yet ended
  std::uint64_t heldRead_ = 0;           // the number of the current held read
  std::int64_t heldDataVersion_ = -1;    // data_version when it began
};

// The calling thread's connection to the installation's database, opened
// (or reopened, when the database file setting changed and none of the
// thread's files is open) on demand. kOk and `out` set, or an error code
// with errorText.
std::int32_t ThreadConnection(Connection*& out, std::string& errorText);

// The calling thread's connection when it has one open, nullptr otherwise;
// opens nothing.
Connection* OpenThreadConnection();

// Opens a connection of its own to `path` (for CreateSchema), creating the
// file when `create` is set. The busy timeout is applied.
std::int32_t OpenRaw(const std::string& path, bool create, sqlite3*& out, std::string& errorText);

// Makes every runtime thread close its files and connection as it ends.
// Idempotent; QDDF_INIT calls it before any toolbar thread starts.
void InstallThreadEndHook();

// The thread's file instances, made on first use.
struct ThreadData;
ThreadData& CurrentThreadData();
bool AnyFileOpen(const ThreadData& data);

}  // namespace qddf
