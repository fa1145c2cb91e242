// The PostgreSQL engine, on libpq's C API: one server connection per
// Engine. Statements are prepared on the server once per connection and
// run with their values sent apart from the SQL; results come back whole,
// so a scan's batch is one round trip.
//
// The busy timeout becomes the session's lock_timeout (a read or write that
// waits for another desktop's lock) and, with time to spare for the work
// itself, its statement_timeout, so nothing waits for ever. A held read is a
// REPEATABLE READ transaction: every read in it sees one snapshot.
//
// A connection the server dropped (restart, network) fails the operation in
// flight with kUnreachable and is made again, once, at the start of the
// next operation outside a transaction; its statements are prepared anew.
#include "modules/qddf/engine_postgresql_p.h"
#include "modules/qddf/read_ahead_p.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <libpq-fe.h>

namespace qddf {
namespace {

std::atomic<std::uint64_t> gRoundTrips{0};

// One request sent and answered.
void CountRoundTrip(std::uint64_t& own) {
  ++own;
  gRoundTrips.fetch_add(1, std::memory_order_relaxed);
}

// Type numbers of the whole-number columns (pg_type.oid).
constexpr Oid kInt8Type = 20;
constexpr Oid kInt2Type = 21;
constexpr Oid kInt4Type = 23;

// A statement's work beyond lock waits, on top of the busy timeout.
constexpr std::chrono::milliseconds kStatementAllowance{30000};

// How long a connection attempt may take, in whole seconds (libpq's unit).
constexpr int kConnectSeconds = 5;

// '?' to libpq's '$1', '$2', ... outside quoted text and names.
std::string Numbered(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0;
  char quote = 0;
  for (const char c : sql) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++next);
    } else {
      out += c;
    }
  }
  return out;
}

// The server's first line of a message, without libpq's trailing newline.
std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  if (const auto end = text.find('\n'); end != std::string::npos) {
    text.erase(end);
  }
  return text;
}

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

struct PgErrors {
  std::int32_t code = kOk;
  std::string text;
  bool constraint = false;
};

class PgEngine;

class PgStatement final : public EngineStatement {
 public:
  PgStatement(PgEngine& engine, std::string sql, std::string name)
      : engine_(engine), sql_(std::move(sql)), name_(std::move(name)) {}
  ~PgStatement() override { Reset(); }

  void BindText(int index, std::string_view text) override { Slot(index).assign(text.data(), text.size()); }
  void BindInt(int index, std::int64_t value) override { Slot(index) = std::to_string(value); }
  StepResult Step() override;
  void Send() override;
  void Reset() override;
  void Drop() {
    if (result_ != nullptr) {
      PQclear(result_);
      result_ = nullptr;
    }
    row_ = -1;
    values_.clear();
    bound_.clear();
  }

  int ColumnCount() const override { return result_ != nullptr ? PQnfields(result_) : 0; }
  std::int64_t Int(int column) const override {
    const std::string_view text = Text(column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  std::string_view Text(int column) const override {
    if (result_ == nullptr || PQgetisnull(result_, row_, column)) {
      return {};
    }
    return std::string_view(PQgetvalue(result_, row_, column),
                            static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }
  bool IsNull(int column) const override {
    return result_ == nullptr || PQgetisnull(result_, row_, column) != 0;
  }
  bool IsInteger(int column) const override {
    if (IsNull(column)) return false;
    const Oid type = PQftype(result_, column);
    return type == kInt8Type || type == kInt4Type || type == kInt2Type;
  }

  const std::string& Sql() const { return sql_; }
  const std::string& ServerName() const { return name_; }
  const std::vector<std::string>& Values() const { return values_; }
  const std::vector<bool>& Bound() const { return bound_; }
  // The connection the statement was last prepared on.
  std::uint64_t preparedOn = 0;
  // Sent and not yet taken in; then the rows of that run, or nullptr when it failed.
  bool sent = false;
  bool taken = false;
  PGresult* sentResult = nullptr;

 private:
  std::string& Slot(int index) {
    const auto at = static_cast<std::size_t>(index - 1);
    if (values_.size() <= at) {
      values_.resize(at + 1);
      bound_.resize(at + 1, false);
    }
    bound_[at] = true;
    return values_[at];
  }

  PgEngine& engine_;
  std::string sql_;   // numbered
  std::string name_;  // the prepared statement's name on the server
  std::vector<std::string> values_;
  std::vector<bool> bound_;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

class PgEngine final : public Engine {
 public:
  PgEngine(PGconn* connection, std::string name) : connection_(connection), name_(std::move(name)) {}
  ~PgEngine() override {
    statements_.clear();
    PQfinish(connection_);
  }

  // Runs the statement with its values: one round trip (two the first time
  // on a connection, for the prepare). nullptr with the failure recorded.
  PGresult* Run(PgStatement& statement, const std::vector<std::string>& values,
                const std::vector<bool>& bound) {
    if (!Prepared(statement)) {
      return nullptr;
    }
    const std::vector<const char*> pointers = Pointers(values, bound);
    CountRoundTrip(roundTrips_);
    PGresult* result = PQexecPrepared(connection_, statement.ServerName().c_str(),
                                      static_cast<int>(values.size()), pointers.data(), nullptr, nullptr, 0);
    return Check(result);
  }

  // Sends the statement's run; its rows are taken in by Collect. False, with
  // the failure recorded, when it could not be sent.
  bool Send(PgStatement& statement) {
    if (!Prepared(statement)) {
      return false;
    }
    const std::vector<const char*> pointers = Pointers(statement.Values(), statement.Bound());
    if (PQsendQueryPrepared(connection_, statement.ServerName().c_str(), static_cast<int>(pointers.size()),
                            pointers.data(), nullptr, nullptr, 0) == 0) {
      Remember(nullptr);
      return false;
    }
    inFlight_ = &statement;
    return true;
  }

  // Waits for the rows of the statement in flight (the connection's one
  // answer owed) and hands them to it.
  void Collect() {
    PgStatement* statement = std::exchange(inFlight_, nullptr);
    if (statement == nullptr) return;
    CountRoundTrip(roundTrips_);
    PGresult* first = PQgetResult(connection_);
    while (PGresult* more = PQgetResult(connection_)) {
      PQclear(more);
    }
    statement->sentResult = Check(first);
    statement->taken = true;
  }

  // Before anything else is sent: the answer owed is taken in first.
  void Drain() { Collect(); }
  bool IsInFlight(const PgStatement& statement) const { return inFlight_ == &statement; }

  bool Prepared(PgStatement& statement) {
    if (!Usable()) {
      return false;
    }
    if (statement.preparedOn != connectionNumber_) {
      CountRoundTrip(roundTrips_);
      PGresult* prepared =
          PQprepare(connection_, statement.ServerName().c_str(), statement.Sql().c_str(), 0, nullptr);
      const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
      if (!ok) {
        Remember(prepared);
      }
      PQclear(prepared);
      if (!ok) {
        return false;
      }
      statement.preparedOn = connectionNumber_;
    }
    return true;
  }

  static std::vector<const char*> Pointers(const std::vector<std::string>& values,
                                           const std::vector<bool>& bound) {
    std::vector<const char*> pointers(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      pointers[i] = bound[i] ? values[i].c_str() : nullptr;
    }
    return pointers;
  }

  EngineStatement* Prepare(const std::string& sql, std::int32_t& code, std::string& errorText) override {
    if (const auto found = statements_.find(sql); found != statements_.end()) {
      code = kOk;
      return found->second.get();
    }
    auto statement =
        std::make_unique<PgStatement>(*this, Numbered(sql), "k" + std::to_string(statements_.size() + 1));
    // Prepared on the server at its first run, where a failure is reported
    // like any other; a statement that cannot be prepared is found then.
    code = kOk;
    (void)errorText;
    auto& kept = statements_[sql];
    kept = std::move(statement);
    return kept.get();
  }

  std::int32_t Execute(const std::string& sql, std::string& errorText) override {
    Drain();
    if (!Usable()) {
      errorText = errors_.text;
      return errors_.code;
    }
    CountRoundTrip(roundTrips_);
    PGresult* result = Check(PQexec(connection_, sql.c_str()));
    if (result == nullptr) {
      errorText = errors_.text;
      return errors_.code;
    }
    PQclear(result);
    return kOk;
  }

  std::int32_t LastCode() const override { return errors_.code; }
  std::string LastError() const override { return errors_.text; }
  bool LastWasConstraint() const override { return errors_.constraint; }
  std::int64_t Changes() const override { return changes_; }
  std::int64_t TotalChanges() const override { return totalChanges_; }

  void SetBusyTimeout(std::chrono::milliseconds timeout) override {
    if (timeout == timeout_ && timeoutsOn_ == connectionNumber_) {
      return;
    }
    timeout_ = timeout;
    ApplyTimeouts();
  }

  std::int32_t BeginWrite(std::string& errorText) override { return Begin("BEGIN", errorText); }
  std::int32_t Commit(std::string& errorText) override {
    if (std::exchange(lost_, false)) {
      begun_ = false;
      errorText = name_ + ": the connection was lost before the transaction ended; nothing of it was kept";
      errors_ = {kUnreachable, errorText, false};
      return kUnreachable;
    }
    // A transaction that failed part way is ended by COMMIT too, as a
    // rollback; its writes did not land, so that is a failure.
    const bool failed = PQtransactionStatus(connection_) == PQTRANS_INERROR;
    const std::int32_t ended = Execute("COMMIT", errorText);
    begun_ = false;
    if (ended == kOk && failed) {
      errorText = name_ + ": the transaction failed and was rolled back";
      errors_ = {kDatabaseError, errorText, false};
      return kDatabaseError;
    }
    return ended;
  }
  void Rollback() override {
    Drain();
    begun_ = false;
    if (std::exchange(lost_, false)) {
      return;  // the server ended it with the connection
    }
    if (InTransaction()) {
      CountRoundTrip(roundTrips_);
      PQclear(PQexec(connection_, "ROLLBACK"));
    }
  }
  bool InTransaction() const override {
    if (inFlight_ != nullptr) return true;  // only a held read sends ahead
    if (lost_) return true;                 // until the caller ends it
    const PGTransactionStatusType status = PQtransactionStatus(connection_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
  }

  std::int32_t BeginHeldRead(std::int64_t& version, std::string& errorText) override {
    // Readers never wait for writers on this server, so the held read is
    // taken at once; the snapshot is fixed by its first read.
    if (const std::int32_t begun = Begin("BEGIN ISOLATION LEVEL REPEATABLE READ", errorText); begun != kOk) {
      return begun;
    }
    const std::int32_t read = ChangeCounter(version, errorText);
    if (read != kOk) {
      Rollback();
    }
    return read;
  }

  std::int32_t ChangeCounter(std::int64_t& out, std::string& errorText) override {
    std::int32_t code = kOk;
    EngineStatement* statement = Prepare("SELECT version FROM korvalin_changes", code, errorText);
    const StepResult step = statement->Step();
    if (step == StepResult::kRow) {
      out = statement->Int(0);
    } else if (step == StepResult::kDone) {
      errors_ = {kNoDatabase, name_ + " has no change counter (korvalin_changes is empty)", false};
    }
    statement->Reset();
    if (step != StepResult::kRow) {
      errorText = errors_.text;
      return errors_.code;
    }
    return kOk;
  }

  std::int32_t RowIdsTaken(const std::string& table, std::string& errorText) override {
    // `table` is one of the module's own table names, never outside input.
    return Execute("SELECT setval(pg_get_serial_sequence('" + table +
                       "', 'rowid'), "
                       "GREATEST((SELECT max(rowid) FROM " +
                       table + "), 1))",
                   errorText);
  }

  std::size_t ScanBatch() const override { return kServerReadAheadRecords; }
  bool SeeksRowValues() const override { return true; }
  std::uint64_t RoundTrips() const override { return roundTrips_; }
  const std::string& Name() const override { return name_; }

  std::int32_t Begin(const char* sql, std::string& errorText) {
    const std::int32_t begun = Execute(sql, errorText);
    begun_ = begun == kOk;
    return begun;
  }

  // Counts the rows a statement changed; the rows a query returned are no
  // changes, though libpq counts them the same way.
  void Counted(PGresult* result) {
    const char* tuples = PQcmdTuples(result);
    const char* command = PQcmdStatus(result);
    changes_ = 0;
    const bool writes =
        StartsWith(command, "INSERT") || StartsWith(command, "UPDATE") || StartsWith(command, "DELETE");
    if (writes && tuples != nullptr && *tuples != '\0') {
      std::from_chars(tuples, tuples + std::strlen(tuples), changes_);
    }
    totalChanges_ += changes_;
  }

  std::int32_t ApplyTimeouts() {
    // lock_timeout 0 would mean no limit at all; the shortest wait is 1 ms.
    const auto lock = std::max<std::int64_t>(timeout_.count(), 1);
    const auto statement = lock + kStatementAllowance.count();
    std::string ignored;
    timeoutsOn_ = connectionNumber_;
    // Every statement is a keyed read or write prepared once, and its generic
    // plan follows the key's index. The custom plans the server would try
    // first judge by the table's statistics, which a table filled moments
    // ago does not have yet: they read the whole table and sort it for each
    // batch of a scan.
    return Execute("SET lock_timeout = " + std::to_string(lock) + "; SET statement_timeout = " +
                       std::to_string(statement) + "; SET plan_cache_mode = force_generic_plan",
                   ignored);
  }

  // kOk when the database holds this module's schema version; kNoDatabase
  // (and `missing` set when it has no such tables at all) or another code.
  std::int32_t CheckSchema(std::string& errorText, bool* missing = nullptr) {
    CountRoundTrip(roundTrips_);
    PGresult* result = PQexec(connection_, "SELECT version FROM korvalin_schema");
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
      const bool undefined = StartsWith(PQresultErrorField(result, PG_DIAG_SQLSTATE), "42P01");
      Remember(result);
      PQclear(result);
      if (undefined) {
        if (missing != nullptr) *missing = true;
        errorText = name_ + " has no Korvalin tables";
        return kNoDatabase;
      }
      errorText = errors_.text;
      return errors_.code;
    }
    const std::int64_t version = PQntuples(result) == 1 ? std::atoll(PQgetvalue(result, 0, 0)) : -1;
    PQclear(result);
    if (version != kSchemaVersion) {
      errorText = name_ + " has database schema version " + std::to_string(version) +
                  ", this program reads " + std::to_string(kSchemaVersion);
      return kNoDatabase;
    }
    return kOk;
  }

  // Records a failed result's reason and code.
  void Remember(PGresult* result) {
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    errors_.constraint = StartsWith(state, "23505");
    if (PQstatus(connection_) == CONNECTION_BAD || StartsWith(state, "08") || StartsWith(state, "57P0")) {
      // A transaction's reads and writes went with the connection; it is
      // not made again behind the caller's back until the caller ends it.
      if (begun_) lost_ = true;
      errors_.code = kUnreachable;
      errors_.text = name_ + " cannot be reached: " +
                     (primary != nullptr ? std::string(primary) : FirstLine(PQerrorMessage(connection_)));
      return;
    }
    // Waiting for another desktop's lock, or a statement that ran too long.
    const bool busy = StartsWith(state, "55P03") || StartsWith(state, "57014") ||
                      StartsWith(state, "40001") || StartsWith(state, "40P01");
    errors_.code = busy ? kBusy : kDatabaseError;
    errors_.text =
        name_ + ": " + (primary != nullptr ? std::string(primary) : FirstLine(PQerrorMessage(connection_)));
  }

 private:
  friend class PgStatement;

  // The result when it worked; otherwise nullptr with the failure recorded.
  PGresult* Check(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (result != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
      Counted(result);
      return result;
    }
    Remember(result);
    PQclear(result);
    return nullptr;
  }

  // False, with the failure recorded, when the connection is gone and cannot
  // be made again now. A connection lost inside a transaction is not made
  // again until the caller has ended that transaction.
  bool Usable() {
    Drain();
    if (lost_) {
      errors_ = {kUnreachable,
                 name_ + ": the connection was lost during a transaction, which has to end first", false};
      return false;
    }
    if (PQstatus(connection_) == CONNECTION_OK) {
      return true;
    }
    CountRoundTrip(roundTrips_);
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK) {
      errors_ = {kUnreachable, name_ + " cannot be reached: " + FirstLine(PQerrorMessage(connection_)),
                 false};
      return false;
    }
    ++connectionNumber_;
    ApplyTimeouts();
    return PQstatus(connection_) == CONNECTION_OK;
  }

  PGconn* connection_;
  std::string name_;
  std::map<std::string, std::unique_ptr<PgStatement>, std::less<>> statements_;
  std::uint64_t connectionNumber_ = 1;
  std::uint64_t timeoutsOn_ = 0;
  std::chrono::milliseconds timeout_{5000};
  std::int64_t changes_ = 0;
  std::int64_t totalChanges_ = 0;
  std::uint64_t roundTrips_ = 0;
  PgErrors errors_;
  PgStatement* inFlight_ = nullptr;  // sent, its answer not yet taken in
  bool begun_ = false;               // a transaction was begun and not yet ended
  bool lost_ = false;                // and the connection went before it ended
};

void PgStatement::Send() {
  if (result_ == nullptr && !sent) {
    sent = engine_.Send(*this);
    // A send that failed is reported by the first Step, which runs it again.
  }
}

void PgStatement::Reset() {
  if (sent) {
    if (engine_.IsInFlight(*this)) engine_.Collect();
    if (sentResult != nullptr) PQclear(sentResult);
    sentResult = nullptr;
    sent = taken = false;
  }
  Drop();
}

StepResult PgStatement::Step() {
  if (result_ == nullptr) {
    if (sent) {
      if (engine_.IsInFlight(*this)) engine_.Collect();
      result_ = std::exchange(sentResult, nullptr);
      sent = taken = false;
    } else {
      result_ = engine_.Run(*this, values_, bound_);
    }
    if (result_ == nullptr) {
      return StepResult::kError;
    }
    row_ = -1;
  }
  if (++row_ < PQntuples(result_)) {
    return StepResult::kRow;
  }
  row_ = PQntuples(result_) - 1;
  return StepResult::kDone;
}

// The connection's keywords in libpq's terms. Keys left empty are left to
// libpq. Never a password: that comes from the password or service file.
struct Keywords {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  void Add(const char* key, const std::string& value) {
    if (!value.empty()) {
      keys.emplace_back(key);
      values.push_back(value);
    }
  }
};

Keywords KeywordsOf(const DatabaseSettings& settings) {
  Keywords words;
  words.Add("service", settings.service);
  words.Add("host", settings.host);
  words.Add("port", settings.port);
  words.Add("dbname", settings.name);
  words.Add("user", settings.user);
  words.Add("sslmode", settings.sslMode);
  words.Add("sslrootcert", settings.sslRootCert);
  words.Add("connect_timeout", std::to_string(kConnectSeconds));
  words.Add("application_name", "korvalin");
  // A server that vanishes from the network without closing the connection
  // is noticed within about half a minute instead of the system's hours.
  words.Add("keepalives_idle", "10");
  words.Add("keepalives_interval", "5");
  words.Add("keepalives_count", "3");
  words.Add("tcp_user_timeout", "30000");
  return words;
}

std::int32_t Connect(const DatabaseSettings& settings, PGconn*& out, std::string& errorText) {
  const Keywords words = KeywordsOf(settings);
  std::vector<const char*> keys;
  std::vector<const char*> values;
  for (std::size_t i = 0; i < words.keys.size(); ++i) {
    keys.push_back(words.keys[i].c_str());
    values.push_back(words.values[i].c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* connection = PQconnectdbParams(keys.data(), values.data(), 0);
  if (connection == nullptr) {
    errorText = DescribeDatabase(settings) + " cannot be reached: out of memory";
    return kUnreachable;
  }
  if (PQstatus(connection) != CONNECTION_OK) {
    // A server that answered but refused this database or its user is not a
    // server that cannot be reached: the office's administrator has to act.
    const std::string reason = FirstLine(PQerrorMessage(connection));
    PQfinish(connection);
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < words.keys.size(); ++i) {
      keys.push_back(words.keys[i].c_str());
      values.push_back(words.values[i].c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    const PGPing ping = PQpingParams(keys.data(), values.data(), 0);
    const bool answered = ping == PQPING_OK;
    errorText = DescribeDatabase(settings) +
                (answered ? " refused the connection: " : " cannot be reached: ") + reason;
    return answered ? kDatabaseError : kUnreachable;
  }
  out = connection;
  return kOk;
}

}  // namespace

std::uint64_t ServerRoundTrips() { return gRoundTrips.load(std::memory_order_relaxed); }

std::int32_t ParseServerSettings(std::string_view text, DatabaseSettings& out, std::string& errorText) {
  out = DatabaseSettings{};
  out.driver = Driver::kPostgresql;
  const std::string value(text);
  const bool connectionString = value.find('=') != std::string::npos ||
                                value.rfind("postgresql://", 0) == 0 || value.rfind("postgres://", 0) == 0;
  if (!connectionString) {
    if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos) {
      errorText = "\"" + value + "\" is neither a service name nor a connection string";
      return kNotSupported;
    }
    out.service = value;
    return kOk;
  }
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(value.c_str(), &error);
  if (options == nullptr) {
    // libpq's message quotes the text, which may hold a password.
    errorText = "the connection string could not be read";
    PQfreemem(error);
    return kNotSupported;
  }
  std::int32_t result = kOk;
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || *option->val == '\0') continue;
    const std::string key = option->keyword;
    const std::string given = option->val;
    if (given.find_first_of("\r\n") != std::string::npos) {
      errorText = "the connection setting " + key + " spans more than one line";
      result = kNotSupported;
      break;
    }
    if (key == "service")
      out.service = given;
    else if (key == "host")
      out.host = given;
    else if (key == "port")
      out.port = given;
    else if (key == "dbname")
      out.name = given;
    else if (key == "user")
      out.user = given;
    else if (key == "sslmode")
      out.sslMode = given;
    else if (key == "sslrootcert")
      out.sslRootCert = given;
    else if (key == "password") {
      errorText =
          "a password is never kept in korvalin.ini: put it in the password file (~/.pgpass or PGPASSFILE) "
          "and leave it out of the connection string";
      result = kNotSupported;
      break;
    } else {
      errorText = "korvalin.ini does not keep the connection setting " + key +
                  "; put it in a pg_service.conf entry and name that service";
      result = kNotSupported;
      break;
    }
  }
  PQconninfoFree(options);
  return result;
}

std::int32_t OpenPostgresql(const DatabaseSettings& settings, std::unique_ptr<Engine>& out,
                            std::string& errorText) {
  PGconn* connection = nullptr;
  if (const std::int32_t connected = Connect(settings, connection, errorText); connected != kOk) {
    return connected;
  }
  auto engine = std::make_unique<PgEngine>(connection, DescribeDatabase(settings));
  if (const std::int32_t checked = engine->CheckSchema(errorText); checked != kOk) {
    return checked;
  }
  if (const std::int32_t applied = engine->ApplyTimeouts(); applied != kOk) {
    errorText = engine->LastError();
    return applied;
  }
  out = std::move(engine);
  return kOk;
}

std::int32_t CreatePostgresqlSchema(const DatabaseSettings& settings, std::string_view schema,
                                    std::string& errorText) {
  PGconn* connection = nullptr;
  if (const std::int32_t connected = Connect(settings, connection, errorText); connected != kOk) {
    return connected;
  }
  PgEngine engine(connection, DescribeDatabase(settings));
  bool missing = false;
  const std::int32_t checked = engine.CheckSchema(errorText, &missing);
  if (!missing) {
    if (checked == kOk || checked == kNoDatabase) {
      errorText = engine.Name() + " holds Korvalin tables already; nothing was changed";
      return kDatabaseExists;
    }
    return checked;
  }
  // One transaction: the schema is made whole or not at all.
  const std::string sql = "BEGIN;\n" + std::string(schema) + "\nCOMMIT;";
  const std::int32_t result = engine.Execute(sql, errorText);
  if (result != kOk) {
    engine.Rollback();
  }
  return result;
}

}  // namespace qddf

extern "C" __attribute__((visibility("default"))) const qddf::PostgresqlEntries* qddf_postgresql_entries() {
  static constexpr qddf::PostgresqlEntries entries{&qddf::OpenPostgresql, &qddf::CreatePostgresqlSchema};
  return &entries;
}
