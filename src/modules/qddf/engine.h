// The database engine under the data module's files: the one place that
// knows whether an installation keeps its data in an SQLite file or on a
// PostgreSQL server. Everything above it (the files, the system object, the
// option groups, the administrator's tool) speaks to an Engine and writes
// SQL that both engines run alike:
//
//   - parameters are '?', bound 1-based, as text or whole numbers;
//   - every table has a whole-number column `rowid` that grows with each
//     record added, and text compares byte by byte (key order is the
//     same on both);
//   - the engine's own statements (schema version, change stamps, locks)
//     stay inside it.
//
// Design: an Engine is one connection, used by one thread at a time (the
// data module keeps one per runtime thread). It keeps every statement it
// prepared for its life; a statement is in use from its first Step to its
// Reset, and the caller resets it before the next Prepare of the same SQL.
// Failures come back as the data module's result codes (result.h) with a
// text that names the database but never holds a password or a connection
// string.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "modules/qddf/result.h"

namespace qddf {

enum class Driver : std::uint8_t { kSqlite, kPostgresql };

struct TableInfo;

// Where an installation's database is, as korvalin.ini says ([Database]).
// PostgreSQL's connection is given in libpq's own terms; an empty value is
// left to libpq (its PG* environment variables and defaults). There is no
// password here: libpq reads it from the password file (PGPASSFILE,
// ~/.pgpass) or the service file.
struct DatabaseSettings {
  Driver driver = Driver::kSqlite;
  std::string file;  // SQLite: the database file
  std::string service;
  std::string host;
  std::string port;
  std::string name;  // the database on the server
  std::string user;
  std::string sslMode;
  std::string sslRootCert;
  bool operator==(const DatabaseSettings&) const = default;
};

// The database for messages and logs: the file, or the server and database
// by name ("PostgreSQL database korvalin on db.office:5432").
std::string DescribeDatabase(const DatabaseSettings& settings);

// Reads how an administrator names a server: a pg_service.conf entry
// ("korvalin"), or a libpq connection string ("host=db.office dbname=korvalin
// user=desk sslmode=verify-full", or a postgresql:// URI). kOk with `out`
// set; kNotSupported with errorText for text libpq cannot read, a password
// (it belongs in the password file) or a setting korvalin.ini does not keep.
std::int32_t ParseServerSettings(std::string_view text, DatabaseSettings& out, std::string& errorText);

// The [Database] lines of korvalin.ini that name `settings`' database.
std::string DatabaseIniLines(const DatabaseSettings& settings);

// Requests every connection of the process has sent to a database server
// and had answered, for the benchmarks; SQLite, in the program itself, adds
// none.
std::uint64_t ServerRoundTrips();

// The result of one Step.
enum class StepResult : std::uint8_t { kRow, kDone, kError };

class EngineStatement {
 public:
  virtual ~EngineStatement() = default;

  virtual void BindText(int index, std::string_view text) = 0;
  virtual void BindInt(int index, std::int64_t value) = 0;
  // The first Step runs the statement; each further one moves to its next row.
  virtual StepResult Step() = 0;
  // Ends the use: the rows are dropped, the bindings cleared.
  virtual void Reset() = 0;
  // Starts running the statement with the values bound so far and returns
  // without waiting; its first Step waits for the rows. On an engine that
  // runs statements in the program itself it does nothing (Step runs it).
  // While one statement's run is on its way, anything else the connection
  // runs first takes that statement's rows in, so none are lost.
  virtual void Send() = 0;

  // The current row's columns, 0-based; valid until the next Step or Reset.
  virtual int ColumnCount() const = 0;
  virtual std::int64_t Int(int column) const = 0;
  virtual std::string_view Text(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  virtual bool IsInteger(int column) const = 0;

  // Converts the current row (the row id, then `table`'s columns in order)
  // into the packed image of a record's stored fields, as ConvertRow
  // (stored_image_p.h) says. This one reads the columns through the
  // accessors above; an engine may read them directly instead, to the same
  // bytes and failures.
  virtual std::int32_t ConvertInto(const TableInfo& table, unsigned char* image, std::string& errorText,
                                   std::string_view* texts) const;
};

// Whether Open may make a database that is not there yet (SQLite only; a
// server's database is made by its administrator).
enum class CreateMissing : bool { kNo, kYes };

class Engine {
 public:
  // Opens a connection. kOk with `out` set; kNoDatabase when there is no
  // database of this module's schema version; kUnreachable when the server
  // cannot be reached; another code otherwise. errorText says why.
  static std::int32_t Open(const DatabaseSettings& settings, std::unique_ptr<Engine>& out,
                           std::string& errorText);

  // Creates the module's tables in a database that has none (an SQLite file
  // is made when missing). On SQLite a database that has them is left as
  // it is; on a server kDatabaseExists is returned and nothing changed, so
  // one office's data is never mixed into another's.
  static std::int32_t CreateSchema(const DatabaseSettings& settings, std::string& errorText);

  // Removes the tables CreateSchema made on a server, for a tool whose work
  // failed after it made them. An SQLite file is removed as a file instead;
  // there it does nothing.
  static std::int32_t RemoveSchema(const DatabaseSettings& settings, std::string& errorText);

  virtual ~Engine() = default;

  // The statement for `sql`, prepared once per connection; nullptr with
  // `code` and errorText set on failure.
  virtual EngineStatement* Prepare(const std::string& sql, std::int32_t& code, std::string& errorText) = 0;
  // Runs statements that return no rows, one after the other.
  virtual std::int32_t Execute(const std::string& sql, std::string& errorText) = 0;

  // The last failure's code and text, and whether it broke a UNIQUE or
  // PRIMARY KEY constraint.
  virtual std::int32_t LastCode() const = 0;
  virtual std::string LastError() const = 0;
  virtual bool LastWasConstraint() const = 0;

  // Rows changed by the last statement, and by this connection in all.
  virtual std::int64_t Changes() const = 0;
  virtual std::int64_t TotalChanges() const = 0;

  // How long a read or write waits for another connection's lock before it
  // gives kBusy.
  virtual void SetBusyTimeout(std::chrono::milliseconds timeout) = 0;

  // A transaction for writes that must land together: other writers wait
  // until it ends.
  virtual std::int32_t BeginWrite(std::string& errorText) = 0;
  virtual std::int32_t Commit(std::string& errorText) = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // A held read: one transaction in which every read sees the database as
  // it stood when it began, taken without waiting for another connection.
  // `version` is the change counter then. Ended by Commit (rows written
  // meanwhile land) or Rollback.
  virtual std::int32_t BeginHeldRead(std::int64_t& version, std::string& errorText) = 0;

  // A counter that changes whenever another connection commits a change to
  // the module's tables (it may change more often, never less).
  virtual std::int32_t ChangeCounter(std::int64_t& out, std::string& errorText) = 0;

  // Records a scan reads per query: more where each query costs a round
  // trip to a server.
  virtual std::size_t ScanBatch() const = 0;
  // Whether a comparison of row values over a key's columns and the row id,
  // as in `(type, code, rowid) > (?, ?, ?)`, seeks the key's index directly
  // (so a scan can go on in one query instead of two).
  virtual bool SeeksRowValues() const = 0;

  // Requests sent to the database and answered, for the benchmarks: zero on
  // an engine that runs in the program itself.
  virtual std::uint64_t RoundTrips() const = 0;

  // Tells the database that the row ids up to the highest one in `table`
  // are taken, after records were copied in with their own row ids, so the
  // next record added gets a higher one.
  virtual std::int32_t RowIdsTaken(const std::string& table, std::string& errorText) = 0;

  // What this connection reaches, for messages (DescribeDatabase).
  virtual const std::string& Name() const = 0;
};

}  // namespace qddf
