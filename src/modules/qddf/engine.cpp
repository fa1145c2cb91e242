/*
 * Chooses between the SQLite and PostgreSQL engines by the settings' driver and renders those
 * settings as text for messages and korvalin.ini. SQLite is called directly, while PostgreSQL is
 * reached through a table of entry points in a library loaded at first need, so an SQLite
 * installation runs without it. Opening, creating and removing a schema all pass through this
 * choice. An engine library that cannot be loaded comes back from them as kNotSupported with the
 * loader's reason.
 */
#include "modules/qddf/engine.h"

#include "modules/qddf/engine_postgresql_p.h"
#include "modules/qddf/engine_sqlite_p.h"
#include "modules/qddf/installation.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace qddf {

std::string_view SchemaSql();
std::string_view PostgresqlSchemaSql();

std::string DescribeDatabase(const DatabaseSettings& settings) {
  if (settings.driver == Driver::kSqlite) {
    return settings.file;
  }
  std::string text = "PostgreSQL database";
  if (!settings.service.empty()) {
    text += " of service " + settings.service;
  }
  if (!settings.name.empty()) {
    text += " " + settings.name;
  }
  // The port follows a host after a colon, but is named by itself without one: service desk with
  // port 5433 and nothing else gives "PostgreSQL database of service desk on port 5433".
  if (!settings.host.empty()) {
    text += " on " + settings.host;
    if (!settings.port.empty()) {
      text += ":" + settings.port;
    }
  } else if (!settings.port.empty()) {
    text += " on port " + settings.port;
  }
  return text;
}

std::string DatabaseIniLines(const DatabaseSettings& settings) {
  if (settings.driver == Driver::kSqlite) {
    return "Driver=sqlite\nFile=" + settings.file + "\n";
  }
  std::string lines = "Driver=postgresql\n";
  const std::pair<const char*, const std::string*> keys[] = {{"Service", &settings.service},
                                                             {"Host", &settings.host},
                                                             {"Port", &settings.port},
                                                             {"Name", &settings.name},
                                                             {"User", &settings.user},
                                                             {"SslMode", &settings.sslMode},
                                                             {"SslRootCert", &settings.sslRootCert}};
  for (const auto& [key, value] : keys) {
    // An empty value gets no line, so libpq's own default stays in force; settings with just the
    // name korvalin give "Driver=postgresql" and "Name=korvalin".
    if (!value->empty()) {
      lines += std::string(key) + "=" + *value + "\n";
    }
  }
  return lines;
}

namespace {

// The PostgreSQL engine's library, loaded once, from the data module's own
// folder (a build tree's lib, an installation's private library folder);
// null with the reason when it cannot be.
const PostgresqlEntries* PostgresqlEngine(std::string& errorText) {
  static std::once_flag once;
  static const PostgresqlEntries* entries = nullptr;
  static std::string failure;
  // Threads that arrive during the load wait for it, then read entries and failure without a lock
  // because neither changes afterwards. A failed load is remembered too: later calls repeat its
  // reason and do not try again.
  std::call_once(once, [] {
    std::string path = kPostgresqlLibrary;
    Dl_info self{};
    // Looks up which loaded binary holds this very function, and so its folder. If that fails, the
    // bare library name is left to dlopen's usual search.
    if (dladdr(reinterpret_cast<const void*>(&PostgresqlEngine), &self) != 0 && self.dli_fname != nullptr) {
      path = (std::filesystem::path(self.dli_fname).parent_path() / kPostgresqlLibrary).string();
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, rather than at a later call.
    // The handle is never closed, because the entries and every engine made through them use the
    // library's code.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      failure = std::string("the PostgreSQL engine cannot be loaded: ") + dlerror();
      return;
    }
    using EntriesFunction = const PostgresqlEntries* (*)();
    const auto function = reinterpret_cast<EntriesFunction>(dlsym(library, kPostgresqlEntriesSymbol));
    if (function == nullptr) {
      failure = "the PostgreSQL engine " + path + " has no " + kPostgresqlEntriesSymbol;
      return;
    }
    entries = function();
  });
  if (entries == nullptr) errorText = failure;
  return entries;
}

}  // namespace

std::int32_t Engine::Open(const DatabaseSettings& settings, std::unique_ptr<Engine>& out,
                          std::string& errorText) {
  std::int32_t result = kOk;
  if (settings.driver == Driver::kPostgresql) {
    const PostgresqlEntries* postgresql = PostgresqlEngine(errorText);
    if (postgresql == nullptr) return kNotSupported;
    result = postgresql->open(settings, out, errorText);
  } else if (settings.file.empty()) {
    errorText = "no database file is set for this installation";
    return kNoDatabase;
  } else {
    result = OpenSqlite(settings.file, out, errorText);
  }
  if (result == kOk) {
    // Only kOk guarantees that out holds an engine. The PostgreSQL engine has already applied its
    // initial 5000 ms while opening, so it sends the timeouts again only when this value differs.
    out->SetBusyTimeout(BusyTimeout());
  }
  return result;
}

std::int32_t Engine::CreateSchema(const DatabaseSettings& settings, std::string& errorText) {
  if (settings.driver == Driver::kPostgresql) {
    const PostgresqlEntries* postgresql = PostgresqlEngine(errorText);
    if (postgresql == nullptr) return kNotSupported;
    // Does not go through Open, which demands a schema of the right version and would refuse the
    // empty database this is meant to fill.
    return postgresql->createSchema(settings, PostgresqlSchemaSql(), errorText);
  }
  return CreateSqliteSchema(settings.file, SchemaSql(), errorText);
}

std::int32_t Engine::RemoveSchema(const DatabaseSettings& settings, std::string& errorText) {
  if (settings.driver != Driver::kPostgresql) {
    return kOk;
  }
  std::unique_ptr<Engine> engine;
  // Open also checks the schema version, so a database without the tables, or with another
  // version's, returns an error here and is left untouched.
  if (const std::int32_t opened = Open(settings, engine, errorText); opened != kOk) {
    return opened;
  }
  // One transaction, so either everything is dropped or nothing is. If a DROP fails, the server
  // skips the rest of the string, COMMIT included, and the transaction ends unkept when engine
  // closes its connection on return.
  return engine->Execute(
      "BEGIN; DROP TABLE IF EXISTS sysconf, sysdef, user_com, users, options, korvalin_changes, "
      "korvalin_schema; "
      "DROP FUNCTION IF EXISTS korvalin_count_change(); COMMIT;",
      errorText);
}

}  // namespace qddf
