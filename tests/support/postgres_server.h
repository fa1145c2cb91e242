// The PostgreSQL server the engine-parameterised suites run against, named
// by the environment variable KORVALIN_TEST_POSTGRES: a libpq connection
// string for a role that may create databases, for example
//   KORVALIN_TEST_POSTGRES="host=/tmp/korv-pg.x1 port=54329 user=postgres"
// (make postgres-tests starts such a server of its own and sets it). Without
// it the PostgreSQL instances of those suites are skipped.
//
// Every test gets a database of its own, made afresh and dropped at its end,
// so tests running at the same time never see each other's rows.
#pragma once

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "modules/qddf/engine.h"

namespace korv::test {

inline constexpr const char* kPostgresVariable = "KORVALIN_TEST_POSTGRES";

inline const char* PostgresConnection() {
  const char* text = std::getenv(kPostgresVariable);
  return text != nullptr && *text != '\0' ? text : nullptr;
}

inline std::string SkipWithoutPostgres() {
  return std::string(kPostgresVariable) + " is not set: no PostgreSQL server to run this case on";
}

// The engine a parameterised case runs on, for its name.
inline std::string EngineName(const ::testing::TestParamInfo<qddf::Driver>& info) {
  return info.param == qddf::Driver::kSqlite ? "SQLite" : "PostgreSQL";
}

// A database of its own on the test server, dropped again when it goes.
class ScratchDatabase {
 public:
  ScratchDatabase() {
    static std::atomic<int> next{0};
    name_ = "korv_test_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    ok_ = Administer("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)") &&
          Administer("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
  }
  ~ScratchDatabase() {
    if (ok_) Administer("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }

  // The database in the data module's terms (host, port and user from the
  // server's connection string).
  qddf::DatabaseSettings Settings() const {
    qddf::DatabaseSettings settings;
    settings.driver = qddf::Driver::kPostgresql;
    settings.name = name_;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(PostgresConnection(), &error);
    PQfreemem(error);
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
      if (option->val == nullptr) continue;
      const std::string key = option->keyword;
      if (key == "host") settings.host = option->val;
      if (key == "port") settings.port = option->val;
      if (key == "user") settings.user = option->val;
    }
    PQconninfoFree(options);
    return settings;
  }

  // The same in libpq's words, for korvadmin's --postgres.
  std::string ConnectionString() const {
    const qddf::DatabaseSettings settings = Settings();
    std::string text = "dbname=" + name_;
    if (!settings.host.empty()) text += " host=" + settings.host;
    if (!settings.port.empty()) text += " port=" + settings.port;
    if (!settings.user.empty()) text += " user=" + settings.user;
    return text;
  }

  // Runs SQL as the server's administrator, in the scratch database when
  // `inDatabase` is set, else in the server's maintenance database.
  bool Administer(const std::string& sql, bool inDatabase = false) {
    const std::string target =
        std::string(PostgresConnection()) + " dbname=" + (inDatabase ? name_ : "postgres");
    PGconn* connection = PQconnectdb(target.c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
      PGresult* result = PQexec(connection, sql.c_str());
      ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
      if (!ok) error_ = PQresultErrorMessage(result);
      PQclear(result);
    } else {
      error_ = PQerrorMessage(connection);
    }
    PQfinish(connection);
    return ok;
  }

 private:
  std::string name_;
  std::string error_;
  bool ok_ = false;
};

// A server of its own for a test that stops and starts it (the shared test
// server must stay up for the cases running beside it), made with the same
// script as the shared one (tests/support/postgres_cluster.sh) and removed
// when it goes.
class PrivateServer {
 public:
  enum class Tls : bool { kNo, kYes };
  explicit PrivateServer(Tls tls = Tls::kNo) : tls_(tls) {
    // A port of its own, away from the shared server's; another one when
    // that one is taken.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
      char folder[] = "/tmp/korv-pg-own.XXXXXX";
      if (::mkdtemp(folder) == nullptr) return;
      folder_ = folder;
      port_ = std::to_string(20000 + (::getpid() * 13 + next_++ * 7919) % 30000);
      started_ = Script("start", port_ + " >/dev/null");
      if (!started_) {
        Script("stop");
        folder_.clear();
      }
    }
  }
  ~PrivateServer() {
    if (!folder_.empty()) Script("stop");
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  bool ok() const { return started_; }
  // The folder holding the server's sockets (and, with TLS, ca.crt).
  const std::string& Folder() const { return folder_; }
  bool Halt() { return Script("halt"); }
  bool Resume() { return Script("resume"); }
  // A connection string of its superuser to `database`.
  std::string Connection(const std::string& database) const {
    return "host=" + folder_ + " port=" + port_ + " user=postgres dbname=" + database;
  }
  qddf::DatabaseSettings Settings(const std::string& database) const {
    qddf::DatabaseSettings settings;
    settings.driver = qddf::Driver::kPostgresql;
    settings.host = folder_;
    settings.port = port_;
    settings.user = "postgres";
    settings.name = database;
    return settings;
  }
  bool Administer(const std::string& sql) {
    PGconn* connection = PQconnectdb(Connection("postgres").c_str());
    bool done = PQstatus(connection) == CONNECTION_OK;
    if (done) {
      PGresult* result = PQexec(connection, sql.c_str());
      done = PQresultStatus(result) == PGRES_COMMAND_OK;
      PQclear(result);
    }
    PQfinish(connection);
    return done;
  }

 private:
  bool Script(const std::string& command, const std::string& rest = {}) {
    const std::string line = std::string(tls_ == Tls::kYes ? "KORV_PG_TLS=1 " : "") + KORV_SOURCE_DIR +
                             "/tests/support/postgres_cluster.sh " + command + " " + folder_ + " " + rest;
    return std::system(line.c_str()) == 0;
  }

  static inline std::atomic<int> next_{0};
  Tls tls_;
  std::string folder_;
  std::string port_;
  bool started_ = false;
};

}  // namespace korv::test
